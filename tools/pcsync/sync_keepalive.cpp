/*
 * Forwards every exchange to the client and stamps its time even when it failed, so KeepAlive
 * pings only once the quiet limit has passed since the last exchange.
 */
#include "tools/pcsync/sync_keepalive.h"

namespace pcsync {

std::optional<Reply> SessionKeeper::Call(uint16_t command, std::span<const uint8_t> payload) {
  std::optional<Reply> reply = client_->Call(command, payload);
  last_ = Clock::now();
  return reply;
}

bool SessionKeeper::KeepAlive() {
  if (Clock::now() - last_ < quiet_limit_) return true;
  ++pings_sent_;
  std::optional<Reply> reply = Call(wire::kCommandNoOp);
  return reply && reply->ok();
}

}  // namespace pcsync
