/*
 * Keeps the one protocol state in a function-local static, built on first use. Allocating resets
 * both capacities and the fill, and freeing also drops any pending long result. ReplyBuffer hands
 * reply writers a view bounded by the reply capacity.
 */
#include "agent/protocol/protocol_state.h"

#include <new>

namespace agent {

ProtocolState& Protocol() {
  static ProtocolState state;
  return state;
}

bool AllocateFrameBuffers() {
  ProtocolState& s = Protocol();
  s.receive_capacity = static_cast<int32_t>(wire::kFrameCapacity);
  s.reply_capacity = static_cast<int32_t>(wire::kFrameCapacity);
  s.fill = 0;
  // Zero-filled, so that no reply can carry bytes of an earlier session.
  s.receive_buffer.reset(new (std::nothrow)
                             uint8_t[wire::kFrameCapacity + wire::kFrameBufferSlack]());
  s.reply_buffer.reset(new (std::nothrow)
                           uint8_t[wire::kFrameCapacity + wire::kFrameBufferSlack]());
  // Both allocations must succeed; when only one fails, the other buffer stays allocated.
  return s.receive_buffer && s.reply_buffer;
}

void FreeFrameBuffers() {
  ProtocolState& s = Protocol();
  s.receive_buffer.reset();
  s.fill = 0;
  s.reply_buffer.reset();
  s.pending = LongResult{};
}

std::span<uint8_t> ReplyBuffer() {
  ProtocolState& s = Protocol();
  return {s.reply_buffer.get(), static_cast<size_t>(s.reply_capacity)};
}

}  // namespace agent
