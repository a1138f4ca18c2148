// Prints the sync protocol's figures: request round trips per second against a real DeviceAgent
// (bounded by the handset's pacing of one wait per 10 ms) and the checksum's throughput.
// HANDSET_BENCH_REQUESTS sets the number of round trips (default 300).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "bench/bench_session.h"
#include "testsupport/temp_handset.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void ChecksumThroughput() {
  // Each byte holds i*31 cut to its low 8 bits, so the full-capacity frame is not uniform.
  std::vector<uint8_t> frame(wire::kFrameCapacity);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 31);
  const int rounds = 5000;
  uint16_t sink = 0;
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Changing the first byte each round makes every checksum cover different data; sink XORs all
    // the results and is printed.
    frame[0] = static_cast<uint8_t>(i);
    sink ^= wire::FrameChecksum(frame);
  }
  const double s = Seconds(Clock::now() - start);
  // MB/s is bytes per frame times rounds over seconds over 1e6; for example 5000 frames of 1000
  // bytes in 0.01 s give 500 MB/s.
  std::printf("checksum: %.1f MB/s (%d full frames of %zu bytes in %.3f s, sink %04x)\n",
              static_cast<double>(frame.size()) * rounds / s / 1e6, rounds, frame.size(), s, sink);
}

int RoundTrips(int requests) {
  testsupport::HandsetOptions options;
  testsupport::TempHandset handset(options);
  bench::Session session;
  if (!session.Open(handset)) return 1;
  pcsync::SyncClient& client = session.client;
  const auto start = Clock::now();
  for (int i = 0; i < requests; ++i) {
    // Each call waits for its reply before the next one starts, so the rate counts serial round
    // trips.
    auto reply = client.Call(0x101);
    if (!reply || !reply->ok()) {
      std::fprintf(stderr, "request %d failed: %s\n", i, client.error().c_str());
      return 1;
    }
  }
  const double s = Seconds(Clock::now() - start);
  // The bound is 1000 / receive_pause_ms; a 10 ms pause gives 100 requests/s.
  std::printf("round trips: %.1f requests/s (%d in %.3f s; pacing bound %.1f/s at %d ms)\n",
              requests / s, requests, s, 1000.0 / options.receive_pause_ms,
              options.receive_pause_ms);
  session.Close(std::chrono::milliseconds(3000));
  return 0;
}

}  // namespace

int main() {
  const char* count = std::getenv("HANDSET_BENCH_REQUESTS");
  // atoi gives 0 for non-numeric text, so "abc", "0" and "-5" all fall back to 300.
  int requests = count != nullptr ? std::atoi(count) : 300;
  if (requests <= 0) requests = 300;
  ChecksumThroughput();
  return RoundTrips(requests);
}
