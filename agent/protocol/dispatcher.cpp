/*
 * Turns one verified request into at most one reply. It trims the payload to the header's length
 * and answers -2 to a payload shorter than the entry's minimum. Otherwise it builds the reply
 * according to the entry's kind. A long result is kept as the shared pending result: its first
 * piece goes out with the command's own reply, and 0x701 then serves ranges until a piece that
 * fits in one frame frees it. SendReply sets the frame's length from the size it is given and
 * clamps the frame to the buffer.
 */
#include "agent/protocol/dispatcher.h"

#include <algorithm>
#include <cstring>

#include "agent/protocol/command_table.h"
#include "agent/protocol/protocol_state.h"
#include "agent/protocol/reply_sender.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace agent {
namespace {

SessionFlow HeaderOnly(uint16_t command, int32_t status) {
  return SendHeaderOnlyReply(command, status);
}

SessionFlow RunStatus(const CommandEntry& entry, const Request& request) {
  return HeaderOnly(entry.code, entry.status_handler(request));
}

SessionFlow RunRecord(const CommandEntry& entry, const Request& request) {
  std::span<uint8_t> reply = ReplyBuffer();
  std::span<uint8_t> record = reply.subspan(wire::kFrameHeaderSize, entry.record_size);
  // Zero-filling first means any record bytes the handler leaves unwritten go out as zeros, even
  // on a failure status.
  std::fill(record.begin(), record.end(), uint8_t{0});
  const int32_t status = entry.record_handler(request, record);
  wire::BuildFrameHeader(reply, entry.code, entry.record_size, status);
  return SendReply(wire::kFrameHeaderSize + entry.record_size);
}

SessionFlow RunLongResult(const CommandEntry& entry, const Request& request) {
  ProtocolState& s = Protocol();
  s.pending = LongResult{};  // the old result goes even when the new command fails
  LongResult result;
  const int32_t status = entry.long_result_handler(request, &result);
  // A success with no data counts as a failure and is answered -2, as is every failure of an
  // always-generic command; other failures pass the handler's status through.
  if (status != kStatusSuccess || !result.data) {
    const int32_t failure =
        entry.failure_always_generic || status == kStatusSuccess ? kStatusFailure : status;
    return HeaderOnly(entry.code, failure);
  }
  s.pending = std::move(result);
  std::span<uint8_t> reply = ReplyBuffer();
  // At most the buffer minus header and checksum is copied (40950 bytes for a 40960-byte buffer);
  // the rest waits for 0x701.
  const size_t first = std::min(s.pending.size, reply.size() - wire::kFrameOverhead);
  std::memcpy(reply.data() + wire::kFrameHeaderSize, s.pending.data.get(), first);
  wire::BuildFrameHeader(reply, entry.code, 0, kStatusSuccess);
  // The size goes out modulo 65536; the frame itself is clamped to the capacity.
  return SendReply(wire::kFrameHeaderSize + s.pending.size);
}

SessionFlow RunSizeQuery(const CommandEntry& entry, const Request& request) {
  // An empty payload or a leading zero byte is an empty text, answered -12 without calling the
  // handler.
  if (request.payload.empty() || request.payload[0] == 0) {
    return HeaderOnly(entry.code, wire::kStatusEmptyQuery);
  }
  int32_t size = 0;
  const int32_t status = entry.size_handler(request, &size);
  std::span<uint8_t> reply = ReplyBuffer();
  wire::BuildFrameHeader(reply, entry.code, 4, status);
  // The size field is written whatever status the handler returned.
  wire::WriteU32(reply, wire::kFrameHeaderSize, static_cast<uint32_t>(size));
  return SendReply(wire::kFrameHeaderSize + 4);
}

// Payload: end offset (s32), start offset (s32), counted from the start of the pending result.
SessionFlow RunReadBack(const Request& request) {
  ProtocolState& s = Protocol();
  const auto end = static_cast<int32_t>(wire::ReadU32(request.payload, 0));
  const auto start = static_cast<int32_t>(wire::ReadU32(request.payload, 4));
  // A start equal to the size passes and yields an empty last piece that frees the result. Every
  // rejected range leaves the pending result in place.
  if (!s.pending.data || start < 0 || end < start || static_cast<size_t>(start) > s.pending.size) {
    return HeaderOnly(wire::kCommandReadBack, kStatusFailure);
  }
  const size_t from = static_cast<size_t>(start);
  const size_t to = std::min(static_cast<size_t>(end), s.pending.size);
  const size_t n = to - from;
  std::span<uint8_t> reply = ReplyBuffer();
  const size_t capacity = reply.size();
  // The strict < picks the last piece. With a 40960-byte buffer and 10 bytes of overhead, n =
  // 40949 gives 40959 and is the last piece, while n = 40950 gives 40960 and goes out as a full
  // frame that keeps the result.
  if (n + wire::kFrameOverhead < capacity) {
    std::memcpy(reply.data() + wire::kFrameHeaderSize, s.pending.data.get() + from, n);
    s.pending = LongResult{};  // the last piece
    wire::BuildFrameHeader(reply, wire::kCommandReadBack, static_cast<uint32_t>(n), kStatusSuccess);
    return SendReply(wire::kFrameHeaderSize + n);
  }
  std::memcpy(reply.data() + wire::kFrameHeaderSize, s.pending.data.get() + from,
              capacity - wire::kFrameOverhead);
  wire::BuildFrameHeader(reply, wire::kCommandReadBack, 0, kStatusSuccess);
  // A full frame; its `length` reads capacity - 2, which the PC takes as "full".
  return SendReply(capacity + 6);
}

}  // namespace

SessionFlow DispatchFrame(std::span<const uint8_t> frame) {
  const wire::FrameHeader header = wire::ParseFrameHeader(frame);
  // The payload ends at the header's length, or at the frame's end if the length claims more;
  // trailing checksum bytes are left out.
  const size_t end = std::min(frame.size(), wire::kFrameHeaderSize + header.length);
  const CommandEntry* entry = FindCommand(header.command);
  if (entry == nullptr) return HeaderOnly(0, 0);

  Request request;
  request.payload = frame.subspan(wire::kFrameHeaderSize, end - wire::kFrameHeaderSize);
  if (entry->view == RequestView::kWholeFrame) request.frame = frame.first(end);
  if (request.payload.size() < entry->min_payload) {
    return HeaderOnly(entry->code, kStatusFailure);
  }

  switch (entry->kind) {
    case ReplyKind::kStatus:
      return RunStatus(*entry, request);
    case ReplyKind::kRecord:
      return RunRecord(*entry, request);
    case ReplyKind::kLongResult:
      return RunLongResult(*entry, request);
    case ReplyKind::kSizeQuery:
      return RunSizeQuery(*entry, request);
    case ReplyKind::kReadBack:
      return RunReadBack(request);
    case ReplyKind::kDisconnect:
      return SessionFlow::kEnd;
  }
  return SessionFlow::kContinue;
}

bool HasPendingResult() { return Protocol().pending.data != nullptr; }

void SetPendingResultForTesting(LongResult result) { Protocol().pending = std::move(result); }

}  // namespace agent
