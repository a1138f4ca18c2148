#include "agent/protocol/reply_sender.h"

#include "agent/protocol/frame_format.h"
#include "agent/protocol/protocol_state.h"
#include "agent/protocol/reply_transport.h"
#include "agent/protocol/sync_session.h"

namespace agent {

long SendReply(size_t total) {
  std::span<uint8_t> reply = ReplyBuffer();
  WriteU16(reply, 3, static_cast<uint16_t>(total - kFrameHeaderSize));
  const size_t n = total > reply.size() - kFrameChecksumSize ? reply.size() - kFrameChecksumSize
                                                             : total;
  const size_t frame_size = AppendChecksum(reply, n);
  long sent = SendReplyBytes(reply.first(frame_size));
  if (sent < 0) {
    EndSync();
    return -3;
  }
  return sent;
}

long SendErrorReply(uint16_t command, int32_t status) {
  BuildFrameHeader(ReplyBuffer(), command, 0, status);
  return SendReply(kFrameHeaderSize);
}

}  // namespace agent
