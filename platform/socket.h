// TCP sockets over IPv4: a listener, accept and connect with time-outs, readiness waits, and
// receive and send that never raise SIGPIPE. A Socket owns its descriptor and closes it when it
// goes. One thread uses a Socket at a time, except ShutDown, which any thread may call to wake a
// thread blocked in a wait, receive or send on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

class Socket {
 public:
  Socket() = default;
  explicit Socket(int descriptor) : descriptor_(descriptor) {}
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return descriptor_ >= 0; }
  void Close();
  // Ends both directions without closing: a peer sees the end, and a thread of this process
  // waiting on the socket wakes up (a listener's accept fails, a receive returns 0).
  void ShutDown() const;

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

// A listener on ADDRESS:PORT (dotted IPv4) with address reuse set, so that the next listener can
// bind while an earlier connection lingers in TIME_WAIT. kInvalid for a malformed address,
// kExists when the address is in use, kIoError for other failures.
Result OpenTcpListener(std::string_view address, uint16_t port, int backlog, Socket* listener);

// Waits up to timeout_ms (negative: for ever) for one connection. kTimedOut when none came.
Result AcceptConnection(const Socket& listener, int timeout_ms, Socket* connection);

// Connects to ADDRESS:PORT within timeout_ms. kNotFound when the peer refused (nobody
// listens), kTimedOut, kInvalid for a malformed address.
Result ConnectTcp(std::string_view address, uint16_t port, int timeout_ms, Socket* connection);

enum class WaitResult { kReadable, kTimedOut, kError };

// Waits up to timeout_ms (negative: for ever) until the socket is readable (data, end of
// stream or an error to collect).
WaitResult WaitReadable(const Socket& socket, int timeout_ms);

// One receive of at most buffer.size() bytes: the count, 0 at the peer's end, -1 on error or
// when the socket is invalid.
ptrdiff_t Receive(const Socket& socket, std::span<uint8_t> buffer);

// Sends all bytes (looping over partial sends): the count, or -1 on error or when the socket is
// invalid.
ptrdiff_t SendAll(const Socket& socket, std::span<const uint8_t> bytes);

}  // namespace platform
