/*
 * Lets the first SIGINT of a batch run set the caller's stop flag and record the interrupt. The
 * handler then puts back the previous disposition, so a second SIGINT gets that one. Installation
 * is skipped when SIGINT was ignored.
 */
#include "batch/Interrupt.h"

#include <csignal>

namespace volmar::batch {

namespace {

// Only lock-free atomics may be stored from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

std::atomic<bool>* stopRequestOf = nullptr;
std::atomic<bool> wasInterrupted{false};
struct sigaction before {};
bool installed = false;

void onInterrupt(int) {
  wasInterrupted.store(true);
  if (stopRequestOf) stopRequestOf->store(true);
  // The next one gets the handler of before: the program ends.
  ::sigaction(SIGINT, &before, nullptr);
}

}  // namespace

void installInterrupt(std::atomic<bool>& stopRequest) {
  struct sigaction old {};
  if (::sigaction(SIGINT, nullptr, &old) != 0) return;
  // An ignored SIGINT stays ignored, so nothing is installed.
  if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) return;
  before = old;
  stopRequestOf = &stopRequest;
  wasInterrupted.store(false);
  struct sigaction handler {};
  handler.sa_handler = onInterrupt;
  sigemptyset(&handler.sa_mask);
  ::sigaction(SIGINT, &handler, nullptr);
  installed = true;
}

void removeInterrupt() {
  if (!installed) return;
  ::sigaction(SIGINT, &before, nullptr);
  stopRequestOf = nullptr;
  installed = false;
}

bool interrupted() { return wasInterrupted.load(); }

}  // namespace volmar::batch
