/*
 * Finishes a reply already built in the reply buffer. It patches the length field, bounds the
 * frame so the checksum fits, appends the checksum and passes the bytes to the transport.
 */
#include "agent/protocol/reply_sender.h"

#include "agent/protocol/protocol_state.h"
#include "agent/protocol/reply_transport.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace agent {

SessionFlow SendReply(size_t total) {
  std::span<uint8_t> reply = ReplyBuffer();
  wire::WriteU16(reply, 3, static_cast<uint16_t>(total - wire::kFrameHeaderSize));
  // A total above capacity minus the checksum size is cut to that bound, while the length field
  // keeps the unclamped total.
  const size_t n = total > reply.size() - wire::kFrameChecksumSize
                       ? reply.size() - wire::kFrameChecksumSize
                       : total;
  const size_t frame_size = wire::AppendChecksum(reply, n);
  return SendReplyBytes(reply.first(frame_size)) < 0 ? SessionFlow::kEnd : SessionFlow::kContinue;
}

SessionFlow SendHeaderOnlyReply(uint16_t command, int32_t status) {
  wire::BuildFrameHeader(ReplyBuffer(), command, 0, status);
  return SendReply(wire::kFrameHeaderSize);
}

}  // namespace agent
