// The network part of one authorisation: find the authorisation server by name, connect to it on
// TCP 7060, send the request and read the answer into the shared 1024-byte buffer. The pauses
// (500 ms after a failed lookup, before connecting and before sending) pass at the handset's pace
// (platform/time_scale.h), so a demonstration or a load run can shorten them; every
// wait on the network is bounded, so a server that stays silent cannot hold the thread: connect
// and each receive give up after 10 s and count as failed. A raised AuthStop ends it all at once.
// Runs on the authorisation thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "runocm/auth_stop.h"

namespace runocm {

inline constexpr int kLookupAttempts = 5;
inline constexpr std::chrono::milliseconds kLookupPause{500};
inline constexpr std::chrono::milliseconds kPauseBeforeConnect{500};
inline constexpr std::chrono::milliseconds kPauseBeforeSend{500};
inline constexpr std::chrono::milliseconds kConnectBound{10000};
inline constexpr std::chrono::milliseconds kReceiveBound{10000};
// At most this many reads of at most kReadBytes each, each capped to the space the buffer has
// left (the answer ends in a NUL inside the 1024 bytes).
inline constexpr int kMaxReads = 3;
inline constexpr size_t kReadBytes = 342;

enum class ExchangeOutcome {
  kAnswered,       // `answer` holds what was read (possibly nothing)
  kLookupFailed,   // the name had no address in kLookupAttempts attempts
  kNetworkFailed,  // socket, connect, send or a receive failed or ran out of time
  kStopped,        // the stop was raised
};

struct AuthExchange {
  ExchangeOutcome outcome = ExchangeOutcome::kNetworkFailed;
  std::string answer;  // at most kAuthBufferSize - 1 bytes; dropped unless kAnswered
};

// The authorisation server's host name: device.ini's [portal] auth_host of this process's
// handset ("localhost" when the file or the key is missing).
std::string AuthServerHost();

// Resolves `host` (kLookupAttempts attempts, kLookupPause after each failed one), then connects
// to its first IPv4 address on TCP 7060, sends `request` in one piece and reads the answer.
AuthExchange RunAuthExchange(std::string_view host, std::string_view request, const AuthStop& stop);

}  // namespace runocm
