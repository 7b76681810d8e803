/*
 * Runs parsed script lines against one workspace and batch shell, stopping at the first line that
 * fails, cannot run now or is interrupted. run wraps a command in runCommand and reports whether
 * it reached its end. fail prefixes a message with the script name and line number. runScript
 * turns the outcome into the exit value: 0, 1 or ExitInterrupted.
 */
#include "batch/Session.h"

#include "batch/CommandTable.h"
#include "batch/Interrupt.h"

namespace volmar::batch {

Session::Session(std::FILE* out, std::FILE* err, bool showStatus, std::string scriptName)
    : ws_(Workspace::create()), shell_(out, err, showStatus), ctx_(*ws_, shell_), scriptName_(std::move(scriptName)) {
  shell_.attachWorkspace(*ws_);
  mainWindowCreated(ctx_);
}

bool Session::run(void (*command)(Context&)) { return run(std::function<void(Context&)>(command)); }

bool Session::run(const std::function<void(Context&)>& command) {
  bool completed = false;
  // completed becomes true only when command returns inside runCommand; any early end leaves it
  // false.
  runCommand(ctx_, [&](Context& c) {
    command(c);
    completed = true;
  });
  return completed;
}

bool Session::fail(const ScriptLine& line, const std::string& text) {
  shell_.note(scriptName_ + ":" + std::to_string(line.line) + ": " + text);
  return false;
}

int Session::runScript(std::span<const ScriptLine> lines) {
  for (const ScriptLine& line : lines) {
    const CommandSpec& spec = *line.spec;
    const std::string name(spec.phrase);
    // Checked before each line, so an interrupt that arrives between lines stops the script before
    // the next command starts.
    if (interrupted()) {
      fail(line, "interrupted before '" + name + "'; it and the lines after it were not run");
      return ExitInterrupted;
    }
    shell_.beginLine();
    if (auto why = unavailable(spec, shell_)) {
      fail(line, "'" + name + "' cannot be run now: " + *why);
      return 1;
    }
    const bool completed = spec.handler(*this, line);
    // Checked again after the handler, so an interrupt wins over the handler's own result.
    if (interrupted()) {
      fail(line, "interrupted: '" + name + "' " + (completed ? "ran to its end" : "was stopped") +
                     "; the lines after it were not run");
      return ExitInterrupted;
    }
    if (!completed) {
      fail(line, "'" + name + "' ended with an error; the lines after it were not run");
      return 1;
    }
  }
  return 0;
}

}  // namespace volmar::batch
