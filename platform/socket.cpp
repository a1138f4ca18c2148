/*
 * Wraps IPv4 TCP sockets for listening, accepting, connecting and blocking transfer. Waits go
 * through PollFor, which keeps one deadline across signal interruptions. The connect runs
 * non-blocking so its time-out can be enforced, and the connected socket is then switched back to
 * blocking. Accepted and connected sockets get TCP_NODELAY. On failing paths the local Socket
 * closes the half-made descriptor when it goes out of scope.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/errno_result.h"

namespace platform {
namespace {

// Only dotted IPv4 text parses, so a host name such as "localhost" gives false. The copy supplies
// the NUL-terminated string that inet_pton needs.
bool MakeAddress(std::string_view address, uint16_t port, sockaddr_in* out) {
  *out = {};
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  const std::string text(address);
  return inet_pton(AF_INET, text.c_str(), &out->sin_addr) == 1;
}

// poll() that resumes after signals with the time that is left.
int PollFor(int descriptor, short events, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // For a negative timeout the deadline is never read; poll gets the negative value and waits
  // without limit.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pollfd p{descriptor, events, 0};
    int left = timeout_ms;
    if (timeout_ms >= 0) {
      auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // A 1000 ms wait interrupted after 300 ms polls again for about 700 ms. A passed deadline
      // becomes a zero-time poll, which still reports readiness.
      left = rest.count() > 0 ? static_cast<int>(rest.count()) : 0;
    }
    int n = poll(&p, 1, left);
    // POLLNVAL means the descriptor is not open; it is reported as -1, like a poll failure.
    if (n >= 0) return n == 0 ? 0 : (p.revents & POLLNVAL ? -1 : n);
    if (errno != EINTR) return -1;
  }
}

}  // namespace

Socket::~Socket() { Close(); }

Socket::Socket(Socket&& other) noexcept : descriptor_(other.descriptor_) {
  other.descriptor_ = -1;
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

void Socket::Close() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}

void Socket::ShutDown() const {
  if (descriptor_ >= 0) shutdown(descriptor_, SHUT_RDWR);
}

Result OpenTcpListener(std::string_view address, uint16_t port, int backlog, Socket* listener) {
  sockaddr_in where;
  if (!MakeAddress(address, port, &where)) return Result::kInvalid;
  // Owned by s from here on, so every early return below closes it.
  Socket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return ResultFromErrno(errno);
  int on = 1;
  setsockopt(s.descriptor(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(s.descriptor(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    return errno == EADDRINUSE ? Result::kExists : ResultFromErrno(errno);
  }
  if (listen(s.descriptor(), backlog) != 0) return ResultFromErrno(errno);
  *listener = std::move(s);
  return Result::kOk;
}

Result AcceptConnection(const Socket& listener, int timeout_ms, Socket* connection) {
  // poll skips a negative descriptor, so waiting on a closed listener would never end.
  if (!listener.valid()) return Result::kInvalid;
  int ready = PollFor(listener.descriptor(), POLLIN, timeout_ms);
  if (ready == 0) return Result::kTimedOut;
  if (ready < 0) return Result::kIoError;
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  // accept4 sets close-on-exec in the same call as the accept.
  int fd = accept4(listener.descriptor(), reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
  if (fd < 0) return ResultFromErrno(errno);
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  *connection = Socket(fd);
  return Result::kOk;
}

Result ConnectTcp(std::string_view address, uint16_t port, int timeout_ms, Socket* connection) {
  sockaddr_in where;
  if (!MakeAddress(address, port, &where)) return Result::kInvalid;
  Socket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.valid()) return ResultFromErrno(errno);
  // A non-blocking connect may finish at once and skip the wait; EINPROGRESS means the outcome
  // comes later.
  if (connect(s.descriptor(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
    if (errno != EINPROGRESS) {
      return errno == ECONNREFUSED ? Result::kNotFound : ResultFromErrno(errno);
    }
    // Writable means the attempt has ended either way; SO_ERROR below tells which.
    int ready = PollFor(s.descriptor(), POLLOUT, timeout_ms);
    if (ready == 0) return Result::kTimedOut;
    int error = 0;
    socklen_t size = sizeof error;
    if (ready < 0 || getsockopt(s.descriptor(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      return Result::kIoError;
    }
    // A refusal reported late maps to kNotFound, the same as an immediate one.
    if (error != 0) return error == ECONNREFUSED ? Result::kNotFound : ResultFromErrno(error);
  }
  int flags = fcntl(s.descriptor(), F_GETFL);
  // Back to blocking, so Receive and SendAll wait for the peer instead of failing with EAGAIN.
  fcntl(s.descriptor(), F_SETFL, flags & ~O_NONBLOCK);
  int on = 1;
  setsockopt(s.descriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  *connection = std::move(s);
  return Result::kOk;
}

WaitResult WaitReadable(const Socket& socket, int timeout_ms) {
  if (!socket.valid()) return WaitResult::kError;
  int ready = PollFor(socket.descriptor(), POLLIN, timeout_ms);
  if (ready < 0) return WaitResult::kError;
  return ready == 0 ? WaitResult::kTimedOut : WaitResult::kReadable;
}

ptrdiff_t Receive(const Socket& socket, std::span<uint8_t> buffer) {
  if (!socket.valid()) return -1;
  for (;;) {
    ssize_t n = recv(socket.descriptor(), buffer.data(), buffer.size(), 0);
    // Retries only interrupted calls; 0 at end of stream and other errors go back to the caller.
    if (n >= 0 || errno != EINTR) return n;
  }
}

ptrdiff_t SendAll(const Socket& socket, std::span<const uint8_t> bytes) {
  if (!socket.valid()) return -1;
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    ssize_t n = send(socket.descriptor(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    sent += static_cast<size_t>(n);
  }
  return static_cast<ptrdiff_t>(sent);
}

}  // namespace platform
