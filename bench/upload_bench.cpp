// Prints the figures of uploads and playlist rebuilds against a real DeviceAgent:
// - the throughput of a 64 MiB upload through pcsync's uploader, as a ratio to the protocol's
//   bound (40950 payload bytes per frame, one frame per 10 ms pause), and the agent's peak
//   resident memory (VmHWM) during it;
// - the time a playlist read (0x1001, which rebuilds the playlist) takes with 1000 and 5000
//   music files, per file, to show that a rebuild's cost grows linearly.
// HANDSET_BENCH_UPLOAD_MIB sets the upload size (default 64); HANDSET_BENCH_MUSIC_FILES the
// larger file count (default 5000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_session.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/sync_client.h"
#include "tools/pcsync/upload_requests.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kPiecePayload = 40950;
constexpr double kPacingSeconds = 0.010;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

size_t FromEnv(const char* name, size_t fallback) {
  const char* text = std::getenv(name);
  long value = text != nullptr ? std::atol(text) : 0;
  return value > 0 ? static_cast<size_t>(value) : fallback;
}

// A /proc/<pid>/status figure in KiB ("VmHWM", "VmRSS"); -1 when it cannot be read.
long ProcessFigureKib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + ":")) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

struct Session : bench::Session {
  testsupport::TempHandset handset;

  bool Start() { return Open(handset); }
  ~Session() { Close(std::chrono::seconds(5)); }
};

int UploadThroughput(size_t mib) {
  Session s;
  fs::path local = fs::path(s.handset.root()) / "bench.dcf";
  {
    std::ofstream out(local, std::ios::binary);
    std::string block(1 << 20, 'b');
    block.replace(0, 11, "audio/x-mp3");
    for (size_t i = 0; i < mib; ++i) {
      out << block;
      block[0] = 'x';
    }
  }
  if (!s.Start()) return 1;
  long rss_before = ProcessFigureKib(s.agent->pid(), "VmRSS");
  pcsync::UploadBegin begin;
  begin.name = "bench.dcf";
  begin.category = "MULTIMEDIA/MOD";
  const auto start = Clock::now();
  pcsync::UploadOutcome outcome =
      pcsync::UploadFile(s.client, local.string(), begin, false, 0, nullptr);
  const double seconds = Seconds(Clock::now() - start);
  long peak = ProcessFigureKib(s.agent->pid(), "VmHWM");
  if (outcome.result != pcsync::UploadResult::kDone) {
    std::fprintf(stderr, "upload failed: %s\n", outcome.message.c_str());
    return 1;
  }
  const double bytes = static_cast<double>(outcome.sent);
  const double bound = kPiecePayload / kPacingSeconds;
  std::printf(
      "upload: %zu MiB in %.2f s = %.2f MB/s; bound %.2f MB/s (40950 B per 10 ms); "
      "ratio %.3f\n",
      mib, seconds, bytes / seconds / 1e6, bound / 1e6, bytes / seconds / bound);
  std::printf("agent memory: peak resident %ld KiB (resident %ld KiB before the upload)\n", peak,
              rss_before);
  return 0;
}

// Seconds for one 0x1001 with `files` music files in the internal music folder.
double RebuildSeconds(size_t files, size_t* lines) {
  Session s;
  fs::path music = fs::path(s.handset.fs()) / "My Documents/Tavio";
  for (size_t i = 0; i < files; ++i) {
    std::ofstream(music / ("track" + std::to_string(100000 + i) + ".dcf"), std::ios::binary)
        << "audio/x-mp3 sample";
  }
  if (!s.Start()) return -1;
  std::vector<uint8_t> all_patterns = {0};
  const auto start = Clock::now();
  std::optional<pcsync::Reply> reply = s.client.Call(wire::kCommandPlaylistQuery, all_patterns);
  const double seconds = Seconds(Clock::now() - start);
  if (!reply || !reply->ok()) {
    std::fprintf(stderr, "playlist read failed: %s\n", s.client.error().c_str());
    return -1;
  }
  std::optional<pcsync::PlaylistAnswer> answer = pcsync::ReadPlaylistAnswer(reply->payload);
  *lines = answer ? answer->lines.size() : 0;
  return seconds;
}

int RebuildScaling(size_t large) {
  for (size_t files : {large / 5, large}) {
    size_t lines = 0;
    double seconds = RebuildSeconds(files, &lines);
    if (seconds < 0 || lines != files) {
      std::fprintf(stderr, "rebuild of %zu files gave %zu lines\n", files, lines);
      return 1;
    }
    std::printf("playlist read with %zu music files: %.3f s, %.1f us per file\n", files, seconds,
                seconds * 1e6 / static_cast<double>(files));
  }
  return 0;
}

}  // namespace

int main() {
  if (int code = UploadThroughput(FromEnv("HANDSET_BENCH_UPLOAD_MIB", 64)); code != 0) return code;
  return RebuildScaling(FromEnv("HANDSET_BENCH_MUSIC_FILES", 5000));
}
