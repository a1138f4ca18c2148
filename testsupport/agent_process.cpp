/*
 * Starts a test program through pcsync's spawn and keeps its pid, caching the exit code once a
 * wait or Kill yields one; later waits, Running() and the destructor then return that code without
 * touching the pid again. StartDeviceAgent points the DeviceAgent binary at a handset through
 * HANDSET_ROOT.
 */
#include "testsupport/agent_process.h"

#include <cstdlib>

#include "testsupport/temp_handset.h"
#include "tools/pcsync/child_process.h"

namespace testsupport {

std::unique_ptr<AgentProcess> AgentProcess::Start(const ProcessOptions& options,
                                                  std::string* error) {
  pid_t pid = pcsync::SpawnProcess(options.program, options.args, options.env, error);
  if (pid < 0) return nullptr;
  return std::unique_ptr<AgentProcess>(new AgentProcess(pid));
}

AgentProcess::~AgentProcess() { Kill(); }

std::optional<int> AgentProcess::WaitForExit(std::chrono::milliseconds timeout) {
  // Only an uncached exit code waits; an empty result leaves the next call to wait again.
  if (!exit_code_) exit_code_ = pcsync::WaitForProcess(pid_, static_cast<int>(timeout.count()));
  return exit_code_;
}

bool AgentProcess::Running() { return !WaitForExit(std::chrono::milliseconds(0)); }

void AgentProcess::Kill() {
  if (exit_code_ || pid_ <= 0) return;
  pcsync::KillProcess(pid_);
  // 137 is recorded as the killed code so that later waits return it.
  exit_code_ = 128 + 9;
}

std::unique_ptr<AgentProcess> StartDeviceAgent(const TempHandset& handset, std::string* error) {
  return StartDeviceAgent(handset, {kDeviceAgentKey}, error);
}

std::unique_ptr<AgentProcess> StartDeviceAgent(const TempHandset& handset,
                                               const std::vector<std::string>& args,
                                               std::string* error) {
  ProcessOptions options;
  options.program = HANDSET_DEVICEAGENT_PATH;
  options.args = args;
  options.env["HANDSET_ROOT"] = handset.root();
  // options.env only adds to the inherited environment, so a HANDSET_QUIET the test already set
  // passes through unchanged.
  if (std::getenv("HANDSET_QUIET") == nullptr) options.env["HANDSET_QUIET"] = "1";
  return AgentProcess::Start(options, error);
}

}  // namespace testsupport
