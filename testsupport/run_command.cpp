/*
 * Joins the env prefix and each argument, single-quoted, into one shell line with stderr folded
 * into stdout, runs it through popen and reads to the end of output before pclose yields the
 * status.
 */
#include "testsupport/run_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace testsupport {

std::string ShellQuote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      // A quote closes the quoted word, adds an escaped quote and reopens it: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

CommandOutcome RunCommand(const std::vector<std::string>& args, const std::string& env) {
  std::string command = env;
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  command += " 2>&1";
  CommandOutcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
  int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace testsupport
