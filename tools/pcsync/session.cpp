#include <cstdio>
#include <optional>

#include "tools/pcsync/agent_launcher.h"
#include "tools/pcsync/common_options.h"

namespace pcsync {
namespace {

// The agent started for --handset in this run, if any.
std::optional<LaunchedAgent> g_launched;

}  // namespace

int ReportClientError(const SyncClient& client) {
  std::fprintf(stderr, "error: %s\n", client.error().c_str());
  return kExitConnection;
}

int OpenSession(const CommonOptions& options, SyncClient* client, SessionUse use,
                DeviceIdentity* identity) {
  std::string host = options.host;
  if (!options.handset.empty()) {
    const std::string agent = FindDeviceAgent(options.self);
    if (agent.empty()) {
      std::fprintf(stderr,
                   "error: DeviceAgent not found (beside pcsync, on PATH or DEVICEAGENT)\n");
      return kExitConnection;
    }
    std::string error;
    g_launched = LaunchAgent(agent, options.handset, &error);
    if (!g_launched) {
      std::fprintf(stderr, "error: %s\n", error.c_str());
      return kExitConnection;
    }
    host = g_launched->listen_address;
  }
  // Retries cover the agent's start-up; it waits 10 seconds for the PC.
  if (!client->Connect(host, options.port, 1000, 50) || !client->Greet()) {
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
    std::fprintf(stderr, "error: the handset did not tell who it is (0x201 answered status %d)\n",
                 status);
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
      std::fprintf(stderr, "error: DeviceAgent did not end; killed\n");
      said_goodbye = false;
    }
    g_launched.reset();
  }
  return code == kExitOk && !said_goodbye ? kExitConnection : code;
}

}  // namespace pcsync
