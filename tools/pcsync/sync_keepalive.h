// Keeps a sync session alive across local work: the agent ends a session after five seconds in
// which no frame arrives, so every exchange goes through the keeper, which remembers when the
// last one was, and long local steps call KeepAlive() between their parts to send the no-op
// 0x101 when the session has been quiet for a while. Not thread-safe: one per client, on the
// client's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "agent/protocol/wire/commands.h"
#include "tools/pcsync/sync_client.h"

namespace pcsync {

class SessionKeeper {
 public:
  // Well inside the agent's five seconds, leaving room for a slow reply.
  static constexpr std::chrono::milliseconds kDefaultQuietLimit{2000};

  explicit SessionKeeper(SyncClient* client,
                         std::chrono::milliseconds quiet_limit = kDefaultQuietLimit)
      : client_(client), quiet_limit_(quiet_limit), last_(Clock::now()) {}

  // One exchange (see SyncClient::Call), remembered as activity.
  std::optional<Reply> Call(uint16_t command, std::span<const uint8_t> payload = {});

  // Sends 0x101 if nothing went out for the quiet limit. False when that exchange failed.
  bool KeepAlive();

  int pings_sent() const { return pings_sent_; }
  SyncClient& client() { return *client_; }

 private:
  using Clock = std::chrono::steady_clock;
  SyncClient* client_;
  std::chrono::milliseconds quiet_limit_;
  Clock::time_point last_;
  int pings_sent_ = 0;
};

}  // namespace pcsync
