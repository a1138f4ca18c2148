// The PC side of a sync session: connect (with retries while the agent starts), greet, send a
// request and read its reply, read long results to their end through 0x701, say goodbye. Also
// raw sends and single-frame reads for tests of malformed frames. No exceptions: calls answer
// false or an empty optional, and error()/error_kind() say why. One thread per client.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/protocol/wire/commands.h"
#include "agent/protocol/wire/session.h"
#include "agent/protocol/wire/status.h"
#include "platform/socket.h"

namespace pcsync {

constexpr uint16_t kDefaultPort = wire::kSyncPort;

enum class ClientError {
  kNone,
  kConnect,   // nobody accepted the connection
  kTimeout,   // no (complete) answer in time
  kClosed,    // the agent closed the connection
  kProtocol,  // an answer that is not a valid frame or handshake
  kSend,      // the send failed
  kUsage,     // the caller asked for something impossible (payload too long)
};

struct Reply {
  uint16_t command = 0;
  uint16_t length = 0;  // as on the wire (for a long result: its size modulo 65536)
  int16_t status = 0;
  std::vector<uint8_t> payload;  // for a long result: the whole result
  bool ok() const { return status == wire::kStatusSuccess; }
};

// The request frame: header (status 0, tail 0xFF), payload, checksum. REQUIRES: payload of at
// most 40950 bytes.
std::vector<uint8_t> BuildRequest(uint16_t command, std::span<const uint8_t> payload);

class SyncClient {
 public:
  SyncClient() = default;
  SyncClient(SyncClient&&) = default;
  SyncClient& operator=(SyncClient&&) = default;

  // Tries `attempts` times, attempt_timeout_ms each, 100 ms apart.
  bool Connect(const std::string& host, uint16_t port = kDefaultPort, int attempt_timeout_ms = 1000,
               int attempts = 50);
  // Sends the greeting and reads the 26-byte handshake; false if it differs.
  bool Greet();
  // One request and its reply; a long result is read to its end through 0x701.
  std::optional<Reply> Call(uint16_t command, std::span<const uint8_t> payload = {});
  // Sends 0x17F and waits (up to the reply time-out) for the agent to close the connection.
  bool Goodbye();
  void Close();
  bool connected() const { return socket_.valid(); }

  // For tests: arbitrary bytes out, exactly one frame in (no long-result handling; the frame's
  // payload is what the frame carried), exact byte counts in.
  bool SendRaw(std::span<const uint8_t> bytes);
  std::optional<Reply> ReadFrame();
  std::optional<std::vector<uint8_t>> ReadExactly(size_t count);
  // True when the agent closed the connection (or it failed) within timeout_ms.
  bool WaitForClose(int timeout_ms);

  // Time allowed for each reply (default 10000 ms).
  void set_reply_timeout_ms(int ms) { reply_timeout_ms_ = ms; }

  ClientError error_kind() const { return error_kind_; }
  const std::string& error() const { return error_; }

 private:
  bool Fail(ClientError kind, std::string message);
  // One frame. With may_be_full, a frame whose checksum fails after `length` payload bytes is
  // read on to 40950 payload bytes (the first piece of a result of 64 KiB or more).
  std::optional<Reply> ReadOneFrame(bool may_be_full);
  std::optional<Reply> ReadLongResult(Reply first);

  platform::Socket socket_;
  int reply_timeout_ms_ = 10000;
  ClientError error_kind_ = ClientError::kNone;
  std::string error_;
};

}  // namespace pcsync
