// Where reply bytes go: the connected socket, or the hook that in-process tests install
// (SetReplySendHook in sync_session.h). Receive thread only.
#pragma once

#include <cstdint>
#include <span>

namespace agent {

// Bytes sent, or a negative value when the send failed.
long SendReplyBytes(std::span<const uint8_t> frame);

}  // namespace agent
