// Prints the figures of reading a whole file back from the handset (pcsync get: 0x1202, 0x1200,
// then 0x701 pieces) through a real DeviceAgent: throughput as a share of the protocol's bound
// (40950 payload bytes per frame, one frame per 10 ms of the handset's pacing) and the agent's
// peak resident memory, which holds the whole file while it is read.
// HANDSET_BENCH_GET_MIB sets the file's size in MiB (default 32).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/file_download.h"

namespace {

using Clock = std::chrono::steady_clock;

// The agent's peak resident set (VmHWM) in KiB, or -1.
long PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main() {
  const char* mib_text = std::getenv("HANDSET_BENCH_GET_MIB");
  const size_t mib = mib_text ? std::strtoul(mib_text, nullptr, 10) : 32;
  const size_t size = mib << 20;

  testsupport::HandsetOptions options;
  testsupport::TempHandset handset(options);
  std::vector<uint8_t> content(size);
  for (size_t k = 0; k < size; ++k) content[k] = static_cast<uint8_t>((k * 2654435761u) >> 13);
  {
    std::ofstream out(handset.fs() + "/big.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
  }
  bench::Session session;
  if (!session.Open(handset)) return 1;
  pcsync::SyncClient& client = session.client;
  const long idle_kib = PeakResidentKiB(session.agent->pid());

  pcsync::Download download;
  const auto start = Clock::now();
  const bool read = pcsync::DownloadFile(client, "\\big.bin", &download);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long peak_kib = PeakResidentKiB(session.agent->pid());
  session.Close(std::chrono::seconds(5));
  if (!read || download.status != -1 || download.data != content) {
    std::fprintf(stderr, "read failed: %s (status %d, %zu bytes)\n", download.error.c_str(),
                 download.status, download.data.size());
    return 1;
  }

  const double frames = static_cast<double>((size + 40949) / 40950);
  const double bound = 40950.0 / (options.receive_pause_ms / 1000.0);  // bytes per second
  const double rate = static_cast<double>(size) / seconds;
  std::printf(
      "get: %zu MiB in %.2f s = %.2f MB/s; bound %.2f MB/s (%d ms pacing, %.0f frames): "
      "ratio %.2f\n",
      mib, seconds, rate / 1e6, bound / 1e6, options.receive_pause_ms, frames + 1, rate / bound);
  std::printf(
      "agent peak memory (VmHWM): %.1f MiB before the read, %.1f MiB after; file %.1f MiB\n",
      static_cast<double>(idle_kib) / 1024.0, static_cast<double>(peak_kib) / 1024.0,
      static_cast<double>(size) / (1 << 20));
  return 0;
}
