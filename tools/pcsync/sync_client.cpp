/*
 * Drives the PC side of a sync session over one platform socket. `Connect` retries until the agent
 * accepts and `Greet` checks the handshake. `Call` frames a request with `BuildRequest` and reads
 * one reply frame; for a long result it keeps asking for read-back pieces until a short piece
 * arrives. `Goodbye` ends the session. Every failure goes through `Fail`, which records a kind and
 * message that persist until a later `Connect` succeeds.
 */
#include "tools/pcsync/sync_client.h"

#include <chrono>
#include <thread>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace pcsync {
namespace {

using Clock = std::chrono::steady_clock;

// Any text will do: the agent answers every greeting the same way.
constexpr std::string_view kGreeting = "PCSYNC HELLO\r\n";

// Clamped at 0, so a deadline already past makes the wait poll once instead of receiving a
// negative time-out.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::vector<uint8_t> BuildRequest(uint16_t command, std::span<const uint8_t> payload) {
  // Sized for header, payload and checksum together. The header goes at the front, the payload
  // after `kFrameHeaderSize`, and the checksum is computed over header plus payload.
  std::vector<uint8_t> frame(wire::kFrameOverhead + payload.size());
  wire::BuildFrameHeader(frame, command, static_cast<uint32_t>(payload.size()), 0);
  std::copy(payload.begin(), payload.end(), frame.begin() + wire::kFrameHeaderSize);
  wire::AppendChecksum(frame, wire::kFrameHeaderSize + payload.size());
  return frame;
}

// Returns false so that callers can write `return Fail(...)`.
bool SyncClient::Fail(ClientError kind, std::string message) {
  error_kind_ = kind;
  error_ = std::move(message);
  return false;
}

bool SyncClient::Connect(const std::string& host, uint16_t port, int attempt_timeout_ms,
                         int attempts) {
  // Drops any earlier socket before reconnecting.
  Close();
  // Starts as `kNotFound`, so zero attempts still reports "nobody listens".
  platform::Result last = platform::Result::kNotFound;
  for (int i = 0; i < attempts; ++i) {
    // The 100 ms pause comes only between attempts, never before the first.
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    last = platform::ConnectTcp(host, port, attempt_timeout_ms, &socket_);
    if (platform::Ok(last)) {
      // Clears an error left from an earlier failed call.
      error_kind_ = ClientError::kNone;
      error_.clear();
      return true;
    }
    // `kInvalid` ends the retries at once; any other failure goes on to the next attempt.
    if (last == platform::Result::kInvalid) break;
  }
  const std::string why =
      last == platform::Result::kNotFound ? "nobody listens" : platform::ResultName(last);
  return Fail(ClientError::kConnect,
              "cannot connect to " + host + ":" + std::to_string(port) + ": " + why);
}

bool SyncClient::SendRaw(std::span<const uint8_t> bytes) {
  // A short count or a negative result both count as failure.
  if (platform::SendAll(socket_, bytes) != static_cast<ptrdiff_t>(bytes.size())) {
    return Fail(ClientError::kSend, "send failed");
  }
  return true;
}

std::optional<std::vector<uint8_t>> SyncClient::ReadExactly(size_t count) {
  std::vector<uint8_t> bytes(count);
  // One deadline covers the whole count, so bytes trickling in slowly still time out after
  // `reply_timeout_ms_` in total.
  const auto deadline = Clock::now() + std::chrono::milliseconds(reply_timeout_ms_);
  size_t got = 0;
  while (got < count) {
    platform::WaitResult wait = platform::WaitReadable(socket_, MillisecondsLeft(deadline));
    if (wait == platform::WaitResult::kTimedOut) {
      Fail(ClientError::kTimeout, "no answer within " + std::to_string(reply_timeout_ms_) + " ms");
      return std::nullopt;
    }
    // A wait error is treated like a receive failure (n = -1) and reported as a closed connection.
    ptrdiff_t n = wait == platform::WaitResult::kReadable
                      ? platform::Receive(socket_, std::span(bytes).subspan(got))
                      : -1;
    if (n <= 0) {
      Fail(ClientError::kClosed, "the agent closed the connection");
      return std::nullopt;
    }
    got += static_cast<size_t>(n);
  }
  return bytes;
}

bool SyncClient::Greet() {
  const auto* text = reinterpret_cast<const uint8_t*>(kGreeting.data());
  if (!SendRaw(std::span(text, kGreeting.size()))) return false;
  // The reply must match `kHandshakeReply` byte for byte, at exactly its length.
  auto answer = ReadExactly(wire::kHandshakeReply.size());
  if (!answer) return false;
  if (!std::equal(answer->begin(), answer->end(), wire::kHandshakeReply.begin())) {
    return Fail(ClientError::kProtocol, "unexpected handshake reply");
  }
  return true;
}

std::optional<Reply> SyncClient::ReadFrame() { return ReadOneFrame(false); }

std::optional<Reply> SyncClient::ReadOneFrame(bool may_be_full) {
  auto frame = ReadExactly(wire::kFrameHeaderSize);
  if (!frame) return std::nullopt;
  const wire::FrameHeader header = wire::ParseFrameHeader(*frame);
  if (header.magic != wire::kFrameMagic) {
    Fail(ClientError::kProtocol, "reply does not start with the frame magic");
    return std::nullopt;
  }
  // A `length` above the payload limit marks a full frame.
  size_t payload_size =
      header.length > wire::kMaxFramePayload ? wire::kMaxFramePayload : header.length;
  // Payload and checksum are read in one go.
  auto rest = ReadExactly(payload_size + wire::kFrameChecksumSize);
  if (!rest) return std::nullopt;
  frame->insert(frame->end(), rest->begin(), rest->end());
  // A full frame whose `length` wrapped fails this first check. For example, a 70000-byte result
  // gives `length` 4464. After 4464 payload bytes plus the checksum the check fails, so 40950 -
  // 4464 = 36486 more bytes are read, completing the full payload and its real checksum.
  if (!wire::VerifyChecksum(*frame, frame->size()) && may_be_full &&
      payload_size < wire::kMaxFramePayload) {
    // The first piece of a result of 64 KiB or more: `length` is its size modulo 65536, the
    // frame is full.
    auto more = ReadExactly(wire::kMaxFramePayload - payload_size);
    if (!more) return std::nullopt;
    frame->insert(frame->end(), more->begin(), more->end());
    payload_size = wire::kMaxFramePayload;
  }
  // Covers both paths: a bad checksum without `may_be_full`, or still bad after reading on, is a
  // protocol error.
  if (!wire::VerifyChecksum(*frame, frame->size())) {
    Fail(ClientError::kProtocol, "reply checksum is wrong");
    return std::nullopt;
  }
  Reply reply;
  reply.command = header.command;
  reply.length = header.length;
  // The wire field is reinterpreted as signed, since failure statuses are negative values of
  // `int16_t`.
  reply.status = static_cast<int16_t>(header.status);
  reply.payload.assign(
      frame->begin() + wire::kFrameHeaderSize,
      frame->begin() + static_cast<ptrdiff_t>(wire::kFrameHeaderSize + payload_size));
  return reply;
}

std::optional<Reply> SyncClient::Call(uint16_t command, std::span<const uint8_t> payload) {
  // Checked before anything is sent, so an oversized request never reaches the socket.
  if (payload.size() > wire::kMaxFramePayload) {
    Fail(ClientError::kUsage, "payload longer than 40950 bytes");
    return std::nullopt;
  }
  if (!SendRaw(BuildRequest(command, payload))) return std::nullopt;
  const bool long_result = wire::IsLongResultCommand(command);
  auto reply = ReadOneFrame(long_result);
  // Non-long commands, and long ones that failed, return their single frame as it is.
  if (!reply || !long_result || !reply->ok()) return reply;
  return ReadLongResult(std::move(*reply));
}

// A full first frame means more may follow, even when `length` says otherwise (it counts modulo
// 65536). Pieces of 40950 bytes are asked for until a shorter one, the last, arrives; asking
// past the end is answered with what is left.
std::optional<Reply> SyncClient::ReadLongResult(Reply first) {
  // Continues while the collected payload is a non-empty multiple of the piece size. For example,
  // after a 40950-byte first piece, the range asks from 40950 up to 81900. A 29050-byte answer
  // brings the total to 70000, which ends the loop.
  while (first.payload.size() % wire::kMaxFramePayload == 0 && !first.payload.empty()) {
    const size_t start = first.payload.size();
    std::vector<uint8_t> range(8);
    // The range holds the end offset at byte 0 and the start offset at byte 4.
    wire::WriteU32(range, 0, static_cast<uint32_t>(start + wire::kMaxFramePayload));
    wire::WriteU32(range, 4, static_cast<uint32_t>(start));
    if (!SendRaw(BuildRequest(wire::kCommandReadBack, range))) return std::nullopt;
    auto piece = ReadOneFrame(false);
    if (!piece) return std::nullopt;
    if (!piece->ok()) {
      Fail(ClientError::kProtocol, "read-back at offset " + std::to_string(start) +
                                       " failed with status " + std::to_string(piece->status));
      return std::nullopt;
    }
    first.payload.insert(first.payload.end(), piece->payload.begin(), piece->payload.end());
    // A piece exactly full loops again; the `while` re-checks the total.
    if (piece->payload.size() < wire::kMaxFramePayload) break;
  }
  return first;
}

bool SyncClient::WaitForClose(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // Receives into a scratch buffer so any late bytes are discarded while waiting.
  uint8_t scratch[256];
  for (;;) {
    platform::WaitResult wait = platform::WaitReadable(socket_, MillisecondsLeft(deadline));
    if (wait == platform::WaitResult::kTimedOut) return false;
    // A wait error, an end of stream or a receive error all count as closed. Data that arrives is
    // dropped, and the loop waits again for the time left.
    if (wait == platform::WaitResult::kError || platform::Receive(socket_, scratch) <= 0) {
      return true;
    }
  }
}

bool SyncClient::Goodbye() {
  if (!SendRaw(BuildRequest(wire::kCommandDisconnect, {}))) return false;
  if (!WaitForClose(reply_timeout_ms_)) {
    return Fail(ClientError::kTimeout, "the agent did not end the session");
  }
  // Our end is closed only after the agent has closed its own.
  Close();
  return true;
}

void SyncClient::Close() { socket_.Close(); }

}  // namespace pcsync
