#include "runocm/auth_exchange.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/debug.h"
#include "platform/device_profile.h"
#include "platform/handset_root.h"
#include "platform/host_resolver.h"
#include "platform/socket.h"
#include "platform/time_scale.h"
#include "runocm/portal_answer.h"

namespace runocm {
namespace {

enum class Ready { kReady, kTimedOut, kStopped, kError };

// What a wait that did not end ready means for the exchange: a stop, or a failed read or connect
// (a time-out counts as one). Nothing when the descriptor is ready.
std::optional<ExchangeOutcome> UnlessReady(Ready ready) {
  switch (ready) {
    case Ready::kReady:
      return std::nullopt;
    case Ready::kStopped:
      return ExchangeOutcome::kStopped;
    default:
      return ExchangeOutcome::kNetworkFailed;
  }
}

// One of the fixed pauses at the handset's pace.
std::chrono::milliseconds AtHandsetPace(std::chrono::milliseconds pause) {
  return std::chrono::milliseconds(
      platform::ScaledMilliseconds(static_cast<uint32_t>(pause.count())));
}

// Waits until `descriptor` has `events`, the stop is raised or `bound` passes.
Ready WaitFor(int descriptor, short events, std::chrono::milliseconds bound, const AuthStop& stop) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + bound;
  for (;;) {
    if (stop.Raised()) return Ready::kStopped;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return Ready::kTimedOut;
    pollfd p[2] = {{descriptor, events, 0}, {stop.descriptor(), POLLIN, 0}};
    int n = poll(p, stop.descriptor() >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Ready::kError;
    if (n == 0) continue;
    if (stop.Raised()) return Ready::kStopped;
    if (p[0].revents & POLLNVAL) return Ready::kError;
    if (p[0].revents != 0) return Ready::kReady;
  }
}

// Connects `s` (a non-blocking stream socket) to `address`:7060 within kConnectBound.
ExchangeOutcome Connect(const platform::Socket& s, const std::string& address,
                        const AuthStop& stop) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(kAuthPort);
  if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
    return ExchangeOutcome::kNetworkFailed;
  }
  if (connect(s.descriptor(), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) {
    return ExchangeOutcome::kAnswered;
  }
  if (errno != EINPROGRESS) return ExchangeOutcome::kNetworkFailed;
  if (auto failed = UnlessReady(WaitFor(s.descriptor(), POLLOUT, kConnectBound, stop))) {
    return *failed;
  }
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(s.descriptor(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    return ExchangeOutcome::kNetworkFailed;
  }
  return ExchangeOutcome::kAnswered;
}

// Reads the answer: at most kMaxReads reads, each of at most kReadBytes and of no more than the
// buffer has left; ends early when the server ends the answer.
ExchangeOutcome ReadAnswer(const platform::Socket& s, const AuthStop& stop, std::string* answer) {
  uint8_t buffer[kAuthBufferSize];
  size_t received = 0;
  for (int read = 0; read < kMaxReads; ++read) {
    // One byte stays for the NUL that ends the answer.
    size_t room = std::min(kReadBytes, kAuthBufferSize - 1 - received);
    if (room == 0) break;
    if (auto failed = UnlessReady(WaitFor(s.descriptor(), POLLIN, kReceiveBound, stop))) {
      return *failed;
    }
    ptrdiff_t n = platform::Receive(s, std::span(buffer + received, room));
    if (n < 0) return ExchangeOutcome::kNetworkFailed;  // a reset among them
    if (n == 0) break;
    received += static_cast<size_t>(n);
  }
  answer->assign(reinterpret_cast<const char*>(buffer), received);
  return ExchangeOutcome::kAnswered;
}

}  // namespace

std::string AuthServerHost() {
  platform::DeviceProfile profile;
  std::string error;
  if (!platform::LoadDeviceProfile(platform::HandsetRoot(), &profile, &error)) {
    platform::DebugPrint("RUNOCM: %s; the authorisation server is %s", error.c_str(),
                         profile.auth_host.c_str());
  }
  return profile.auth_host;
}

AuthExchange RunAuthExchange(std::string_view host, std::string_view request,
                             const AuthStop& stop) {
  AuthExchange x;
  std::string address;
  platform::Result lookup = platform::Result::kNotFound;
  for (int attempt = 0; attempt < kLookupAttempts; ++attempt) {
    lookup = platform::ResolveHostIpv4(host, &address);
    if (lookup == platform::Result::kOk) break;
    if (!stop.Pause(AtHandsetPace(kLookupPause))) {
      x.outcome = ExchangeOutcome::kStopped;
      return x;
    }
  }
  if (lookup != platform::Result::kOk) {
    platform::DebugPrint("RUNOCM: no address for the authorisation server %.*s (%s)",
                         static_cast<int>(host.size()), host.data(), platform::ResultName(lookup));
    x.outcome = ExchangeOutcome::kLookupFailed;
    return x;
  }

  platform::Socket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s.valid()) return x;
  if (!stop.Pause(AtHandsetPace(kPauseBeforeConnect))) {
    x.outcome = ExchangeOutcome::kStopped;
    return x;
  }
  x.outcome = Connect(s, address, stop);
  if (x.outcome != ExchangeOutcome::kAnswered) return x;
  int on = 1;
  setsockopt(s.descriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (!stop.Pause(AtHandsetPace(kPauseBeforeSend))) {
    x.outcome = ExchangeOutcome::kStopped;
    return x;
  }
  // The request is far smaller than a socket's send buffer: one send takes it whole.
  ssize_t sent = send(s.descriptor(), request.data(), request.size(), MSG_NOSIGNAL);
  if (sent != static_cast<ssize_t>(request.size())) {
    x.outcome = ExchangeOutcome::kNetworkFailed;
    return x;
  }
  x.outcome = ReadAnswer(s, stop, &x.answer);
  if (x.outcome != ExchangeOutcome::kAnswered) x.answer.clear();
  return x;
}

}  // namespace runocm
