// Runs the real pcsync program on a temp handset (--handset, DeviceAgent from the build) and
// collects what it printed on each stream and its exit code. Tests only.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace pcsync::test {

struct PcsyncRun {
  int code = -1;
  std::string out;
  std::string err;
  nlohmann::json json;  // discarded when standard output is not one JSON document
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// pcsync ARGS with the global options first; `handset` is passed as --handset unless empty.
// HANDSET_QUIET is set (the agent's debug lines stay off) unless `env` says otherwise.
inline PcsyncRun RunPcsyncIn(const std::string& handset, const std::vector<std::string>& args,
                             const std::string& scratch,
                             std::map<std::string, std::string> env = {}) {
  std::string command = std::string("exec '") + HANDSET_PCSYNC_PATH + "'";
  if (!handset.empty()) command += " --handset '" + handset + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  const std::string out = scratch + "/pcsync.out";
  const std::string err = scratch + "/pcsync.err";
  command += " </dev/null >'" + out + "' 2>'" + err + "'";
  env.emplace("DEVICEAGENT", HANDSET_DEVICEAGENT_PATH);
  env.emplace("HANDSET_QUIET", "1");
  testsupport::ProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", command};
  options.env = std::move(env);
  PcsyncRun run;
  std::string error;
  auto process = testsupport::AgentProcess::Start(options, &error);
  if (!process) {
    run.err = error;
    return run;
  }
  run.code = process->WaitForExit(std::chrono::seconds(60)).value_or(-1);
  run.out = ReadWholeFile(out);
  run.err = ReadWholeFile(err);
  run.json = nlohmann::json::parse(run.out, nullptr, false);
  return run;
}

// The same on a temp handset, its output kept beside the handset's folders.
inline PcsyncRun RunPcsync(const testsupport::TempHandset& handset,
                           const std::vector<std::string>& args,
                           std::map<std::string, std::string> env = {}) {
  return RunPcsyncIn(handset.root(), args, handset.root(), std::move(env));
}

}  // namespace pcsync::test
