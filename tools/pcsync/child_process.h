// Starting a program with arguments and extra environment, waiting for it with a time-out, and
// killing it. Used by pcsync to start DeviceAgent and by the tests that run the real programs.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pcsync {

// Where a started program's standard output goes.
enum class ChildOutput {
  kInherit,
  kToStderr,  // this process's standard error: its standard output stays for its own results
};

// Starts `program` with `args` (without argv[0]) and this process's environment with `env`
// added or replaced. The pid, or -1 with *error set.
pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, std::string* error,
                   ChildOutput output = ChildOutput::kInherit);

// The exit code once the process has ended within timeout_ms (128 + the signal number when a
// signal ended it); none while it still runs. A reaped process cannot be waited for again.
std::optional<int> WaitForProcess(pid_t pid, int timeout_ms);

// SIGKILL, then reap.
void KillProcess(pid_t pid);

}  // namespace pcsync
