// Runs a program as a person would from a shell and collects what it prints, for tests of the
// real command-line tools.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct CommandOutcome {
  int exit_code = -1;  // -1: it could not be run or did not exit normally
  std::string output;  // standard output and standard error, interleaved
};

// `arg` quoted for the shell, as one word.
std::string ShellQuote(const std::string& arg);

// Runs `args` (the program, then its arguments, each passed exactly as given) and waits for it.
// `env` is put before the command as it is, e.g. "HANDSET_ROOT=/tmp/h".
CommandOutcome RunCommand(const std::vector<std::string>& args, const std::string& env = "");

}  // namespace testsupport
