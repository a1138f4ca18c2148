#include <cstdio>
#include <optional>

#include "tools/pcsync/agent_launcher.h"
#include "tools/pcsync/common_options.h"
#include "tools/pcsync/output.h"

namespace pcsync {
namespace {

// The agent started for --handset in this run, if any.
std::optional<LaunchedAgent> g_launched;

// Gates, window and listener take the agent well under a second; this bounds a stuck one.
constexpr int kAgentListenTimeoutMs = 15000;

// Starts the agent for --handset and waits until it listens. kExitOk with *host set to its
// address, or the failure reported.
int StartAgent(const CommonOptions& options, std::string* host, bool* listening) {
  const std::string agent = FindDeviceAgent(options.self);
  if (agent.empty()) {
    PrintError("DeviceAgent not found (beside pcsync, on PATH or DEVICEAGENT)");
    return kExitConnection;
  }
  std::string error;
  g_launched = LaunchAgent(agent, options.handset, options.verbose, &error);
  if (!g_launched) {
    PrintError(error);
    return kExitConnection;
  }
  *host = g_launched->listen_address;
  switch (WaitUntilListening(&*g_launched, kAgentListenTimeoutMs)) {
    case AgentListening::kListening:
      *listening = true;
      return kExitOk;
    case AgentListening::kUnknown:
      *listening = false;
      return kExitOk;
    case AgentListening::kEnded:
      PrintError(ExplainEarlyEnd(*g_launched, kDefaultPort));
      break;
    case AgentListening::kTimedOut:
      PrintError("DeviceAgent did not listen within " +
                 std::to_string(kAgentListenTimeoutMs / 1000) + " s; killed");
      break;
  }
  WaitForAgent(*g_launched, 0);
  g_launched.reset();
  return kExitConnection;
}

}  // namespace

int ReportClientError(const SyncClient& client) {
  PrintError(client.error());
  return kExitConnection;
}

int OpenSession(const CommonOptions& options, SyncClient* client, SessionUse use,
                DeviceIdentity* identity) {
  std::string host = options.host;
  // Without --handset the agent may still be starting: connecting is retried while it does.
  bool listening = false;
  if (!options.handset.empty()) {
    if (int code = StartAgent(options, &host, &listening); code != kExitOk) return code;
  }
  const int attempts = listening ? 3 : 50;
  if (!client->Connect(host, options.port, 1000, attempts) || !client->Greet()) {
    int code = ReportClientError(*client);
    if (g_launched) WaitForAgent(*g_launched, 0);
    g_launched.reset();
    return code;
  }
  if (use == SessionUse::kBare) return kExitOk;
  int16_t status = 0;
  std::optional<DeviceIdentity> read = ReadIdentity(*client, &status);
  if (!read) {
    if (status == 0) return CloseSession(options, client, ReportClientError(*client));
    PrintError("the handset did not tell who it is (0x201 answered status " +
               std::to_string(status) + ")");
    return CloseSession(options, client, kExitFailureStatus);
  }
  if (identity != nullptr) *identity = std::move(*read);
  return kExitOk;
}

int CloseSession(const CommonOptions&, SyncClient* client, int code) {
  bool said_goodbye = !client->connected() || client->Goodbye();
  if (!said_goodbye) ReportClientError(*client);
  if (g_launched) {
    if (!WaitForAgent(*g_launched, 3000)) {
      PrintError("DeviceAgent did not end; killed");
      said_goodbye = false;
    }
    g_launched.reset();
  }
  return code == kExitOk && !said_goodbye ? kExitConnection : code;
}

}  // namespace pcsync
