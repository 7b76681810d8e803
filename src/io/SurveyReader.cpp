/*
 * Runs the separate survey-reader program as a child process and streams its standard output to a
 * callback. The reader path and the limits are process-wide state behind one mutex, and each run
 * copies both before it starts. The child writes to two close-on-exec pipes and runs under memory,
 * CPU and core-size limits, with a kill signal tied to its parent. The parent polls both pipes
 * against a wall-clock deadline and keeps roughly the first 2000 bytes of error text. The way the
 * child ended (exit code, signal or timeout) is turned into a SurveyReaderError.
 */
#include "io/SurveyReader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace volmar::io {

namespace {

// Guards both program and readerLimits; the setters and every run take it.
std::mutex programMutex;
std::string program;
ReaderLimits readerLimits;

constexpr const char* ReaderName = "volmar-survey-reader";

// The reader beside the running program. A program in the build tree (the
// tests, a developer's run) may also take the one the build made; an
// installed program takes only its own, never one of another version found
// elsewhere. "" when there is none.
std::string defaultProgram() {
  std::error_code ec;
  // The running program's own path through Linux's /proc; without it no reader can be found.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const auto beside = self.parent_path() / ReaderName;
  if (std::filesystem::exists(beside, ec)) return beside.string();
#if defined(VOLMAR_SURVEY_READER_BUILT) && defined(VOLMAR_BUILD_TREE)
  const std::string tree = std::filesystem::weakly_canonical(VOLMAR_BUILD_TREE, ec).string() + "/";
  // The path must start with the canonical build-tree folder plus "/", so a sibling folder such as
  // build-tree2 does not match.
  if (!ec && self.string().rfind(tree, 0) == 0) return VOLMAR_SURVEY_READER_BUILT;
#endif
  return "";
}

// Used only for the missing-reader message: where the reader was expected, or the bare name when
// /proc cannot tell.
std::string besideSelf() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(ReaderName) : (self.parent_path() / ReaderName).string();
}

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string nothingImported(const std::string& text) { return text + "\r\nNothing was imported."; }

}  // namespace

void setSurveyReaderProgram(std::string path) {
  std::lock_guard lock(programMutex);
  program = std::move(path);
}

std::string surveyReaderProgram() {
  std::lock_guard lock(programMutex);
  // An unset or empty path repeats the search on every call, so a reader that appears later is
  // found.
  return program.empty() ? defaultProgram() : program;
}

void setSurveyReaderLimits(const ReaderLimits& limits) {
  std::lock_guard lock(programMutex);
  readerLimits = limits;
}

void runSurveyReader(const std::vector<std::string>& args, const std::string& what,
                     const std::function<void(std::string_view)>& onOutput) {
  const std::string exe = surveyReaderProgram();
  if (exe.empty())
    throw SurveyReaderError("The file reader " + besideSelf() +
                            " is missing; SPSS and Stata files cannot be read. Install Volmar again to restore it.");
  // Copied under the lock, so changing the limits does not affect a run already started.
  ReaderLimits limits;
  {
    std::lock_guard lock(programMutex);
    limits = readerLimits;
  }
  int out[2], err[2];
  // O_CLOEXEC keeps these pipes out of any other program this process starts. In the child, dup2
  // puts copies on 1 and 2 without the flag, so only those copies survive exec.
  if (::pipe2(out, O_CLOEXEC) != 0) throw SurveyReaderError(std::strerror(errno));
  Fd outRead{out[0]}, outWrite{out[1]};
  if (::pipe2(err, O_CLOEXEC) != 0) throw SurveyReaderError(std::strerror(errno));
  Fd errRead{err[0]}, errWrite{err[1]};
  // argv[0] is the reader's path; the strings in all must live until execv, which takes non-const
  // char*.
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Taken before fork, so the child can tell whether its parent already ended before the death
  // signal was set.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw SurveyReaderError("The file reader cannot be started: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec. The reader ends
    // with the program, however the program ends; a program that ended
    // before this line would leave it to init, so that is checked after.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(126);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
#if !defined(__SANITIZE_ADDRESS__)
    // (A reader built with AddressSanitizer reserves its shadow memory up
    // front and cannot start under any address-space limit.)
    const rlimit mem{limits.memoryBytes, limits.memoryBytes};
    ::setrlimit(RLIMIT_AS, &mem);
#endif
    // The soft CPU limit sends SIGXCPU and the hard one, a second later, kills the child; both are
    // reported below as too slow.
    const rlimit cpu{static_cast<rlim_t>(limits.seconds), static_cast<rlim_t>(limits.seconds) + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    const rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outWrite.fd);
  // Only the child holds write ends now, so read returns 0 once it exits.
  outWrite.fd = -1;
  ::close(errWrite.fd);
  errWrite.fd = -1;

  // A wall-clock deadline as long as the CPU limit also stops a reader that is blocked without
  // using CPU.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  std::string errors;
  bool timedOut = false;
  bool outOpen = true, errOpen = true;
  std::vector<char> buf(std::size_t{1} << 16);
  // Kills the child and reaps it, retrying waitpid when a signal interrupts it, so no zombie is
  // left.
  auto stop = [&] {
    ::kill(pid, SIGKILL);
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  };
  try {
    while (outOpen || errOpen) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timedOut = true;
        break;
      }
      // A negative fd makes poll skip that entry, so a closed pipe keeps its slot without being
      // polled.
      pollfd fds[2] = {{outOpen ? outRead.fd : -1, POLLIN, 0}, {errOpen ? errRead.fd : -1, POLLIN, 0}};
      // Waits at most the time left; 12.3 s left gives a 12300 ms timeout.
      const int n = ::poll(fds, 2, static_cast<int>(left.count()));
      if (n < 0 && errno == EINTR) continue;
      for (int k = 0; k < 2; ++k) {
        // POLLHUP and POLLERR lead to a read too, which returns 0 or fails and marks that pipe
        // closed.
        if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::read(fds[k].fd, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          (k == 0 ? outOpen : errOpen) = false;
          continue;
        }
        // Error text is kept until it reaches 2000 bytes, with the chunk that crosses the mark
        // taken whole.
        if (k == 0)
          onOutput(std::string_view(buf.data(), static_cast<std::size_t>(got)));
        else if (errors.size() < 2000)
          errors.append(buf.data(), static_cast<std::size_t>(got));
      }
    }
  } catch (...) {
    // If onOutput throws, the child is killed and reaped before the exception goes on.
    stop();
    throw;
  }
  if (timedOut) {
    stop();
    throw SurveyReaderError(nothingImported("Reading " + what + " took longer than " + std::to_string(limits.seconds) +
                                            " seconds and was stopped."));
  }
  int status = 0;
  // Reaps the child once both pipes have closed.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
  // SIGXCPU and SIGKILL are both taken to mean the time limit was reached.
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU || sig == SIGKILL)
      throw SurveyReaderError(nothingImported("Reading " + what + " took longer than " +
                                              std::to_string(limits.seconds) + " seconds and was stopped."));
    throw SurveyReaderError(nothingImported("The reader of " + what + " ended abnormally (" + strsignal(sig) +
                                            "): the file is damaged or of a kind it cannot read."));
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // 127 is the child's exit code when execv fails.
  if (code == 127)
    throw SurveyReaderError("The file reader " + exe + " cannot be started; SPSS and Stata files cannot be read.");
  if (code != 0) {
    // An out-of-memory failure is inferred from the error text. A 2 GiB limit shows as 2048 MB.
    if (errors.find("memory") != std::string::npos || errors.find("bad_alloc") != std::string::npos)
      throw SurveyReaderError(nothingImported("Reading " + what + " needs more memory than the reader may take (" +
                                              std::to_string(limits.memoryBytes >> 20) + " MB)."));
    // Otherwise the reader's own error text is used, without trailing line breaks, or a general
    // phrase when it wrote none.
    throw SurveyReaderError(nothingImported(
        "The file " + what + " cannot be read: " + (errors.empty() ? std::string("the reader failed") : errors) + "."));
  }
}

}  // namespace volmar::io
