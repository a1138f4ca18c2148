#include "tools/pcsync/agent_launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/device_profile.h"
#include "tools/pcsync/child_process.h"

namespace pcsync {
namespace {

constexpr const char* kAgentName = "DeviceAgent";
constexpr const char* kAgentKey = "-NX*OIF*BSLKLHOYKVF";

bool IsExecutable(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindDeviceAgent(const std::string& self) {
  if (const char* named = std::getenv("DEVICEAGENT"); named != nullptr && named[0] != '\0') {
    return named;
  }
  std::error_code ec;
  std::filesystem::path me = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec && !self.empty()) me = std::filesystem::absolute(self, ec);
  if (!ec) {
    auto beside = me.parent_path() / kAgentName;
    if (IsExecutable(beside)) return beside.string();
  }
  if (const char* path = std::getenv("PATH")) {
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
      auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / kAgentName;
      if (IsExecutable(candidate)) return candidate.string();
    }
  }
#ifdef HANDSET_DEVICEAGENT_PATH
  // A pcsync run from its build folder finds the agent built beside it in the same tree.
  if (IsExecutable(HANDSET_DEVICEAGENT_PATH)) return HANDSET_DEVICEAGENT_PATH;
#endif
  return {};
}

std::optional<LaunchedAgent> LaunchAgent(const std::string& agent_path,
                                         const std::string& handset_dir, std::string* error) {
  platform::DeviceProfile profile;
  if (!platform::LoadDeviceProfile(handset_dir, &profile, error)) return std::nullopt;
  std::error_code ec;
  std::string root = std::filesystem::absolute(handset_dir, ec).string();
  if (ec) root = handset_dir;
  LaunchedAgent agent;
  agent.listen_address = profile.listen_address;
  agent.pid = SpawnProcess(agent_path, {kAgentKey}, {{"HANDSET_ROOT", root}}, error);
  if (agent.pid < 0) return std::nullopt;
  return agent;
}

std::optional<int> WaitForAgent(const LaunchedAgent& agent, int timeout_ms) {
  std::optional<int> code = WaitForProcess(agent.pid, timeout_ms);
  if (!code) KillProcess(agent.pid);
  return code;
}

}  // namespace pcsync
