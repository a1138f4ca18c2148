// A real program started by a test: arguments, extra environment, a wait with a time-out for its
// exit code, and a kill. The process is killed and reaped when the object goes, so a failing
// test leaves nothing running. Use from one thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TempHandset;

struct ProcessOptions {
  std::string program;                      // path of the executable
  std::vector<std::string> args;            // without argv[0]
  std::map<std::string, std::string> env;   // added to (or replacing in) this process's env
};

class AgentProcess {
 public:
  // Starts the program; nullptr with *error set when it cannot be started.
  static std::unique_ptr<AgentProcess> Start(const ProcessOptions& options, std::string* error);
  ~AgentProcess();
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The exit code once the process has ended within `timeout`; 128 + the signal number when a
  // signal ended it; none when it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  bool Running();

  // SIGKILL and reap (no-op when it has ended).
  void Kill();

 private:
  explicit AgentProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

inline constexpr const char* kDeviceAgentKey = "-NX*OIF*BSLKLHOYKVF";

// DeviceAgent (HANDSET_DEVICEAGENT_PATH) on `handset` with the right key, or with `args`.
// HANDSET_QUIET is set unless the test's own environment sets it.
std::unique_ptr<AgentProcess> StartDeviceAgent(const TempHandset& handset, std::string* error);
std::unique_ptr<AgentProcess> StartDeviceAgent(const TempHandset& handset,
                                               const std::vector<std::string>& args,
                                               std::string* error);

}  // namespace testsupport
