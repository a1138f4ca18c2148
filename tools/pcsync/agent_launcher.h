// Starts DeviceAgent on an emulated handset, as the PC side starts the agent on a real handset,
// learns when it listens, and tells why when it ends before it does. DeviceAgent is found beside
// pcsync, on the PATH, or where the environment variable DEVICEAGENT names it (which wins).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pcsync {

struct LaunchedAgent {
  pid_t pid = -1;
  std::string handset_root;       // absolute
  std::string listen_address;     // the handset's [sync] listen_address
  int foreground_pid_before = 0;  // the handset's front window when the agent was started
  std::optional<int> exit_code;   // once the agent has been seen to end (it is then reaped)
};

// `path` made absolute (as it is when that fails).
std::string AbsolutePath(const std::string& path);

// The DeviceAgent executable, or empty. `self` is the path of the running program (argv[0] or
// /proc/self/exe) for the "beside pcsync" rule.
std::string FindDeviceAgent(const std::string& self);

// Starts the agent with HANDSET_ROOT=handset_dir and its command-line key. The agent's debug
// lines are on when `verbose` or when this process's HANDSET_QUIET says so, else off. None with
// *error set when the folder is not a handset or the agent cannot be started.
std::optional<LaunchedAgent> LaunchAgent(const std::string& agent_path,
                                         const std::string& handset_dir, bool verbose,
                                         std::string* error);

enum class AgentListening {
  kListening,
  kEnded,     // it ended first (agent->exit_code is set)
  kTimedOut,  // it still runs without a listener
  kUnknown,   // this system does not show a process's sockets
};

// Waits until the agent holds a listening socket, ends, or timeout_ms pass. Checked every
// 2 ms: no sleep longer than that stands between the agent listening and the PC connecting.
AgentListening WaitUntilListening(LaunchedAgent* agent, int timeout_ms);

// Why an agent that ended before it listened would not serve, for a person: the gate it stopped
// at (the handset's model, battery or memory; another session), the address that another
// program holds, or its exit code. Reads the handset's state as the agent does.
std::string ExplainEarlyEnd(const LaunchedAgent& agent, uint16_t port);

// Waits up to timeout_ms for the agent to end; its exit code, or none (then it is killed).
std::optional<int> WaitForAgent(LaunchedAgent& agent, int timeout_ms);

}  // namespace pcsync
