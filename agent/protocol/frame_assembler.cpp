#include "agent/protocol/frame_assembler.h"

#include "agent/protocol/command_table.h"
#include "agent/protocol/dispatcher.h"
#include "agent/protocol/protocol_state.h"
#include "agent/protocol/reply_sender.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/debug.h"

namespace agent {

constexpr int32_t kStatusBadMagic = -10;
constexpr int32_t kStatusBadChecksum = -13;

SessionFlow ReceiveOnce() {
  ProtocolState& s = Protocol();
  std::span<uint8_t> free_space(s.receive_buffer.get() + s.fill,
                                static_cast<size_t>(s.receive_capacity - s.fill));
  return AssembleReceived(platform::Receive(s.connection, free_space));
}

SessionFlow AssembleReceived(long received) {
  ProtocolState& s = Protocol();
  if (received <= 0) return SessionFlow::kEnd;
  s.fill += static_cast<int32_t>(received);
  if (s.fill < static_cast<int32_t>(wire::kFrameHeaderSize)) return SessionFlow::kContinue;
  std::span<const uint8_t> buffer(s.receive_buffer.get(), static_cast<size_t>(s.fill));
  if (buffer[0] != wire::kFrameMagic) {
    // No attempt is made to find a later magic byte: the PC resends after the reply.
    s.fill = 0;
    return SendHeaderOnlyReply(0, kStatusBadMagic);
  }
  const wire::FrameHeader header = wire::ParseFrameHeader(buffer);
  const int32_t frame_size = static_cast<int32_t>(header.length + wire::kFrameOverhead);
  if (frame_size > s.receive_capacity) {
    // Such a frame can never complete; its remaining bytes would be read as new frames.
    platform::DebugPrint("sync: request of %u payload bytes cannot fit, ending the session",
                         header.length);
    s.fill = 0;
    SendHeaderOnlyReply(0, kStatusBadMagic);
    return SessionFlow::kEnd;
  }
  if (s.fill < frame_size) return SessionFlow::kContinue;
  // Bytes after this frame are dropped: the PC sends its next request only after the reply.
  s.fill = 0;
  if (wire::VerifyChecksum(buffer, static_cast<size_t>(frame_size))) {
    return DispatchFrame(buffer.first(static_cast<size_t>(frame_size)));
  }
  const SessionFlow flow = SendHeaderOnlyReply(header.command, kStatusBadChecksum);
  // A corrupted frame aborts any upload in progress.
  AbandonTransfer();
  return flow;
}

}  // namespace agent
