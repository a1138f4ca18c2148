// Starts DeviceAgent on an emulated handset, as the PC side starts the agent on a real handset,
// and tells where it listens. DeviceAgent is found beside pcsync, on the PATH, or where the
// environment variable DEVICEAGENT names it (which wins).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pcsync {

struct LaunchedAgent {
  pid_t pid = -1;
  std::string listen_address;  // the handset's [sync] listen_address
};

// The DeviceAgent executable, or empty. `self` is the path of the running program (argv[0] or
// /proc/self/exe) for the "beside pcsync" rule.
std::string FindDeviceAgent(const std::string& self);

// Starts the agent with HANDSET_ROOT=handset_dir and its command-line key.
std::optional<LaunchedAgent> LaunchAgent(const std::string& agent_path,
                                         const std::string& handset_dir, std::string* error);

// Waits up to timeout_ms for the agent to end; its exit code, or none (then it is killed).
std::optional<int> WaitForAgent(const LaunchedAgent& agent, int timeout_ms);

}  // namespace pcsync
