/*
 * Finds, starts and watches DeviceAgent for pcsync. LaunchAgent checks for device.ini, loads the
 * profile, sets the handset root, records the front window's owner and spawns the agent with its
 * key and environment. WaitUntilListening then polls until the child ends or listens. When the
 * agent ended first, ExplainEarlyEnd reads the handset's state again to name the closed gate,
 * another session or a held address. WaitForAgent reaps or kills it last, and LaunchedAgent
 * carries pid, root, address, earlier front pid and exit code between these calls.
 */
#include "tools/pcsync/agent_launcher.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "agent/gates/start_conditions.h"
#include "platform/device_profile.h"
#include "platform/handset_root.h"
#include "platform/socket.h"
#include "platform/window_directory.h"
#include "tools/pcsync/child_process.h"
#include "tools/pcsync/process_sockets.h"

namespace pcsync {
namespace {

constexpr const char* kAgentName = "DeviceAgent";
constexpr const char* kAgentKey = "-NX*OIF*BSLKLHOYKVF";

constexpr auto kListenPoll = std::chrono::milliseconds(2);

bool IsExecutable(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// Whether the user asked for debug lines through HANDSET_QUIET (set, and "0" or empty).
bool QuietTurnedOff() {
  const char* quiet = std::getenv("HANDSET_QUIET");
  // Unset gives false; "" and "0" give true, while "00" or "1" give false.
  return quiet != nullptr && (quiet[0] == '\0' || (quiet[0] == '0' && quiet[1] == '\0'));
}

std::string ExitText(int code) {
  // Codes above 128 follow WaitForProcess's 128-plus-signal rule. For example, 137 gives "was
  // ended by signal 9" plus the name from strsignal. Exactly 128 reads as an exit code.
  if (code > 128) {
    const char* name = strsignal(code - 128);
    return std::string("was ended by signal ") + std::to_string(code - 128) +
           (name != nullptr ? std::string(" (") + name + ")" : std::string());
  }
  return "ended with exit code " + std::to_string(code);
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).string();
  // On failure the path is returned as given, which may still be relative.
  return ec ? path : absolute;
}

std::string FindDeviceAgent(const std::string& self) {
  if (const char* named = std::getenv("DEVICEAGENT"); named != nullptr && named[0] != '\0') {
    // DEVICEAGENT is returned without checking that it exists or is executable.
    return named;
  }
  std::error_code ec;
  std::filesystem::path me = std::filesystem::canonical("/proc/self/exe", ec);
  // When /proc/self/exe cannot be resolved, self is made absolute instead. If self is empty, ec
  // stays set and the "beside" rule is skipped.
  if (ec && !self.empty()) me = std::filesystem::absolute(self, ec);
  if (!ec) {
    auto beside = me.parent_path() / kAgentName;
    if (IsExecutable(beside)) return beside.string();
  }
  if (const char* path = std::getenv("PATH")) {
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
      // An empty PATH entry stands for the current folder, as in shells.
      auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / kAgentName;
      if (IsExecutable(candidate)) return candidate.string();
    }
  }
#ifdef HANDSET_DEVICEAGENT_PATH
  // A pcsync run from its build folder finds the agent built beside it in the same tree.
  if (IsExecutable(HANDSET_DEVICEAGENT_PATH)) return HANDSET_DEVICEAGENT_PATH;
#endif
  // Empty means not found; callers test for that.
  return {};
}

std::optional<LaunchedAgent> LaunchAgent(const std::string& agent_path,
                                         const std::string& handset_dir, bool verbose,
                                         std::string* error) {
  std::error_code ec;
  const std::string root = AbsolutePath(handset_dir);
  platform::DeviceProfile profile;
  // Checked before LoadDeviceProfile so that a missing file gets the hint to run handsetctl init.
  if (!std::filesystem::is_regular_file(root + "/device.ini", ec)) {
    *error = handset_dir + " is not a handset (it has no device.ini); create one with " +
             "`handsetctl init " + handset_dir + "`";
    return std::nullopt;
  }
  if (!platform::LoadDeviceProfile(root, &profile, error)) return std::nullopt;
  platform::SetHandsetRoot(root);
  LaunchedAgent agent;
  agent.handset_root = root;
  agent.listen_address = profile.listen_address;
  // Recorded so that ExplainEarlyEnd can tell a window raised by another agent after the launch
  // from one already at the front.
  agent.foreground_pid_before = platform::ForegroundOwnerPid();
  std::map<std::string, std::string> env{{"HANDSET_ROOT", root}};
  if (verbose) {
    env["HANDSET_QUIET"] = "0";
  } else if (!QuietTurnedOff()) {
    env["HANDSET_QUIET"] = "1";
  }
  // What the agent and the handset programs it starts print (the message programs show their
  // text there) goes to standard error: standard output carries pcsync's results.
  agent.pid = SpawnProcess(agent_path, {kAgentKey}, env, error, ChildOutput::kToStderr);
  // SpawnProcess has already filled *error.
  if (agent.pid < 0) return std::nullopt;
  return agent;
}

AgentListening WaitUntilListening(LaunchedAgent* agent, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Its end is looked at first: a process that has ended holds no sockets.
    if (std::optional<int> code = WaitForProcess(agent->pid, 0)) {
      agent->exit_code = code;
      return AgentListening::kEnded;
    }
    std::optional<bool> listens = ProcessListens(agent->pid);
    // A system that does not show sockets ends the wait at once rather than at the deadline.
    if (!listens) return AgentListening::kUnknown;
    if (*listens) return AgentListening::kListening;
    // The deadline is tested after the checks, so a timeout of 0 still looks once.
    if (std::chrono::steady_clock::now() >= deadline) return AgentListening::kTimedOut;
    std::this_thread::sleep_for(kListenPoll);
  }
}

std::string ExplainEarlyEnd(const LaunchedAgent& agent, uint16_t port) {
  // An agent not seen to end counts as 0 and goes on to the gate check.
  const int code = agent.exit_code.value_or(0);
  if (code != 0) return "DeviceAgent " + ExitText(code) + " before it listened";
  // The agent ends with exit code 0 at every gate; the handset's state tells which one closed.
  platform::SetHandsetRoot(agent.handset_root);
  // The agent may have changed the handset's state, so it is loaded again before the gates are
  // read.
  platform::ReloadDevice();
  int running_pid = 0;
  // FirstClosedGate fills running_pid only for the single-instance gate, which the message uses.
  switch (agent::FirstClosedGate(&running_pid)) {
    case agent::ClosedGate::kModel:
      return "the agent refused to start: the handset's model is not supported (its OEM "
             "information \"" +
             platform::Device().oem_info + "\" names neither HX-710 nor HX-715)";
    case agent::ClosedGate::kBattery:
      return "the agent refused to start: the handset's battery is too low (the handset shows "
             "its low-battery message); charge it and try again";
    case agent::ClosedGate::kMemory:
      return "the agent refused to start: the handset has too little free memory (it tells its "
             "user: memory is insufficient; close other programs and start again)";
    case agent::ClosedGate::kSingleInstance:
      return "the handset is busy with another session (DeviceAgent, pid " +
             std::to_string(running_pid) + "); try again when it has ended";
    case agent::ClosedGate::kNone:
      break;
  }
  // The other agent may have ended since ours brought it to the front.
  const int front = platform::ForegroundOwnerPid();
  // A front owner that is 0, the same as before the launch, or our own agent does not point to
  // another session.
  if (front != 0 && front != agent.foreground_pid_before && front != agent.pid) {
    return "the handset was busy with another session (DeviceAgent, pid " + std::to_string(front) +
           "); try again";
  }
  platform::Socket probe;
  // A trial listener on the same address and port with backlog 1. kExists means another program
  // already holds it.
  if (platform::OpenTcpListener(agent.listen_address, port, 1, &probe) ==
      platform::Result::kExists) {
    return "the address " + agent.listen_address + ":" + std::to_string(port) +
           " is in use by another program on this machine (another handset's agent?); give " +
           "this handset another [sync] listen_address in " + agent.handset_root + "/device.ini";
  }
  return "DeviceAgent ended before it listened, for a reason pcsync cannot see (run with "
         "--verbose for its debug lines)";
}

std::optional<int> WaitForAgent(LaunchedAgent& agent, int timeout_ms) {
  // WaitUntilListening may already have reaped it, and waiting on that pid again could reach
  // another process.
  if (agent.exit_code) return agent.exit_code;
  std::optional<int> code = WaitForProcess(agent.pid, timeout_ms);
  if (!code) KillProcess(agent.pid);
  // Reaped either way: its pid may be another process's from now on.
  agent.exit_code = code.value_or(128 + SIGKILL);
  return code;
}

}  // namespace pcsync
