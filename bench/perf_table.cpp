// Prints the agent's performance table, every figure measured in this one run against the real
// DeviceAgent beside its reference:
// - upload and read-back throughput at the handset's pacing (10 ms) against the protocol bound
//   (one frame of 40950 payload bytes per pause);
// - the same at receive_pause_ms = 0 against a plain stop-and-wait transfer of the same frames
//   between two processes over loopback into (out of) a file, and the agent's CPU seconds per
//   GiB; the whole `pcsync put` command against the same reference, and the session's start
//   (`pcsync ping`, a 4 KiB put);
// - 0x101 round trips per second against the pacing bound;
// - 0x1001 on a handset of 10,000 music files against a minimal scan of the same folder;
// - the agent's peak resident memory during a 256 MiB upload and a 32 MiB 0x1200 read.
// PERF_MIB sets the size of the throughput transfers (default 32).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/file_download.h"
#include "tools/pcsync/sync_client.h"
#include "tools/pcsync/upload_requests.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Payload bytes per full frame, equal to wire::kMaxFramePayload (40960 less 8 header and 2
// checksum bytes); every transfer here is cut into pieces of this size.
constexpr size_t kPayload = 40950;

// Wall seconds on the steady clock, as a double so spans shorter than a millisecond keep their
// precision.
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the number after a key such as "VmRSS:" or "VmHWM:" in /proc/<pid>/status, in KiB, or -1
// when the key is absent or the file cannot be read. The first word of each line is compared with
// key, colon included.
long StatusKiB(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      long kib = 0;
      status >> kib;
      return kib;
    }
    // Skips the rest of a line that did not match, so the next word read is the next line's key.
    status.ignore(4096, '\n');
  }
  return -1;
}

// User and system CPU seconds of a live process.
double CpuSeconds(pid_t pid) {
  // The command name in parentheses may itself hold spaces or parentheses, so the split below
  // starts two characters past the last ')', after its space.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text{std::istreambuf_iterator<char>(stat), {}};
  std::string rest = text.substr(text.rfind(')') + 2);
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < rest.size()) {
    size_t end = rest.find(' ', at);
    if (end == std::string::npos) end = rest.size();
    fields.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  // utime and stime are fields 14 and 15 of the whole line; 11 and 12 after the command.
  const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  // utime and stime count clock ticks; dividing by _SC_CLK_TCK gives seconds.
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Deterministic bytes from a multiplicative hash of each index, the same in every call and every
// process, so a read-back can be compared with a fresh Content(size).
std::vector<uint8_t> Content(size_t size) {
  std::vector<uint8_t> content(size);
  for (size_t k = 0; k < size; ++k) content[k] = static_cast<uint8_t>((k * 2654435761u) >> 13);
  return content;
}

using bench::Session;

// Figures of one transfer in its own session: wall and agent CPU seconds from the first request to
// the last reply, resident KiB before it, peak KiB after it, and whether every reply succeeded.
struct Transfer {
  double seconds = 0;
  double cpu_seconds = 0;
  long idle_kib = 0;
  long peak_kib = 0;
  bool ok = false;
};

// One music upload of `content` in full frames.
Transfer Upload(const testsupport::TempHandset& handset, const std::vector<uint8_t>& content) {
  Transfer t;
  Session s;
  if (!s.Open(handset)) return t;
  // The idle figure is the current resident set, read before any request; the later VmHWM is the
  // process's high-water mark, so peak minus idle is the most the transfer added.
  t.idle_kib = StatusKiB(s.agent->pid(), "VmRSS:");
  const double cpu = CpuSeconds(s.agent->pid());
  pcsync::UploadBegin begin;
  begin.name = "perf.dcf";
  begin.category = "MULTIMEDIA/MOD";
  begin.size = static_cast<uint32_t>(content.size());
  const auto start = Clock::now();
  // The begin request announces the whole size, with the name perf.dcf in the music category; the
  // pieces that follow must add up to it.
  std::optional<pcsync::Reply> reply =
      s.client.Call(wire::kCommandBeginContentUpload, *pcsync::ContentBeginPayload(begin));
  t.ok = reply && reply->ok();
  // Stops at the first failed reply. Pieces are 40950 bytes except the last: 32 MiB (33554432
  // bytes) gives 819 full pieces and one of 16382 bytes.
  for (size_t at = 0; t.ok && at < content.size(); at += kPayload) {
    const size_t n = std::min(kPayload, content.size() - at);
    reply = s.client.Call(wire::kCommandUploadPiece, std::span(content).subspan(at, n));
    t.ok = reply && reply->ok();
  }
  // Timing ends at the last reply, before Close, so the goodbye and the agent's exit are not
  // counted.
  t.seconds = Since(start);
  t.cpu_seconds = CpuSeconds(s.agent->pid()) - cpu;
  t.peak_kib = StatusKiB(s.agent->pid(), "VmHWM:");
  s.Close();
  if (!t.ok) std::fprintf(stderr, "upload failed: %s\n", s.client.error().c_str());
  return t;
}

// Reads the uploaded file back (0x1202, 0x1200, 0x701 pieces).
Transfer ReadBack(const testsupport::TempHandset& handset, const std::vector<uint8_t>& content) {
  Transfer t;
  Session s;
  if (!s.Open(handset)) return t;
  t.idle_kib = StatusKiB(s.agent->pid(), "VmRSS:");
  const double cpu = CpuSeconds(s.agent->pid());
  pcsync::Download download;
  const auto start = Clock::now();
  // Reads the file by the path where the earlier Upload's file is expected; it counts only when
  // the status is success and every byte equals content.
  t.ok = pcsync::DownloadFile(s.client, "\\My Documents\\Tavio\\perf.dcf", &download) &&
         download.status == wire::kStatusSuccess && download.data == content;
  t.seconds = Since(start);
  t.cpu_seconds = CpuSeconds(s.agent->pid()) - cpu;
  t.peak_kib = StatusKiB(s.agent->pid(), "VmHWM:");
  s.Close();
  if (!t.ok) std::fprintf(stderr, "read-back failed: %s\n", download.error.c_str());
  return t;
}

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL makes a closed peer an error
// return rather than a SIGPIPE. False on an error or a zero-byte send.
bool SendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Loops until size bytes have arrived; recv returning 0 (peer closed) or an error gives false.
bool ReceiveAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A connected loopback pair (listener on an ephemeral port).
bool LoopbackPair(int* server, int* client) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address has port 0, so bind picks a free port; getsockname reads it back into
  // address for connect.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return false;
  }
  *client = ::socket(AF_INET, SOCK_STREAM, 0);
  // On loopback the connection completes against the listen backlog before accept is called, so
  // one thread can do both in turn.
  const bool connected = ::connect(*client, reinterpret_cast<sockaddr*>(&address), length) == 0;
  *server = connected ? ::accept(listener, nullptr, nullptr) : -1;
  ::close(listener);
  // The listener is closed either way; on success the two connected ends belong to the caller.
  return *server >= 0;
}

// The plain exchange: frames of 8 + 40950 + 2 bytes, each answered with 10 bytes, between two
// processes over loopback; the receiving side writes each piece into a file before it answers
// (upload), or the sending side reads it from one (read-back). No checksums, no session.
double PlainStopAndWait(const std::string& file, size_t size, bool upload) {
  int server = -1;
  int client = -1;
  if (!LoopbackPair(&server, &client)) return 0;
  // Header and checksum take 10 bytes, the same size as each reply.
  const size_t frame = kPayload + 10;
  // The clock starts before fork, so the child's start and its file open are part of the reference
  // time.
  const auto start = Clock::now();
  const pid_t handset = ::fork();
  if (handset < 0) return 0;
  // The child plays the handset: it closes the client end it inherited, and leaves with _exit so
  // no state inherited from the parent is flushed twice.
  if (handset == 0) {
    ::close(client);
    std::vector<uint8_t> buffer(frame);
    const int fd = upload ? ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                          : ::open(file.c_str(), O_RDONLY);
    for (size_t at = 0; at < size; at += kPayload) {
      const size_t n = std::min(kPayload, size - at);
      if (upload) {
        // Upload: the payload lands at offset 8, after the header bytes, and only those n bytes go
        // to the file; the first 10 bytes of the same buffer go back as the reply.
        if (!ReceiveAll(server, buffer.data(), n + 10)) break;
        if (::write(fd, buffer.data() + 8, n) != static_cast<ssize_t>(n)) break;
        if (!SendAll(server, buffer.data(), 10)) break;
      } else {
        if (!ReceiveAll(server, buffer.data(), 10)) break;
        // Read-back: after the 10-byte request, n bytes of the file go into the payload position,
        // and the whole n + 10 bytes are sent.
        if (::read(fd, buffer.data() + 8, n) != static_cast<ssize_t>(n)) break;
        if (!SendAll(server, buffer.data(), n + 10)) break;
      }
    }
    ::close(fd);
    ::_exit(0);
  }
  ::close(server);
  // The parent plays the PC; only the sizes of what it sends and receives matter, never the
  // contents.
  std::vector<uint8_t> buffer(frame, 0x5A);
  for (size_t at = 0; at < size; at += kPayload) {
    const size_t n = std::min(kPayload, size - at);
    if (upload) {
      if (!SendAll(client, buffer.data(), n + 10) || !ReceiveAll(client, buffer.data(), 10)) break;
    } else {
      if (!SendAll(client, buffer.data(), 10) || !ReceiveAll(client, buffer.data(), n + 10)) break;
    }
  }
  ::close(client);
  int status = 0;
  ::waitpid(handset, &status, 0);
  // Bytes per second, including the wait for the child to exit, so its last write and close are
  // counted.
  return static_cast<double>(size) / Since(start);
}

// Wall seconds of one whole pcsync command (it starts the agent on the handset and ends it).
double PcsyncSeconds(const std::vector<std::string>& args) {
  // argv for execv: the program path, then copies of the arguments so data() yields writable
  // char*, then the closing nullptr.
  std::vector<char*> argv;
  std::string program = HANDSET_PCSYNC_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    // The command's output goes to /dev/null so it does not mix with the table.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = Since(start);
  // A non-zero exit (127 when exec itself failed) or a signal gives 0, which callers read as
  // failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : 0;
}

// The median of `runs` runs of a whole pcsync command; 0 when one failed.
double MedianPcsyncSeconds(const std::vector<std::string>& args, int runs) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const double s = PcsyncSeconds(args);
    // One failed run fails the whole figure, so no median is taken over partial results.
    if (s <= 0) return 0;
    seconds.push_back(s);
  }
  std::sort(seconds.begin(), seconds.end());
  // For 9 runs the sorted middle is index 4; for an even count this picks the upper of the two
  // middle values.
  return seconds[seconds.size() / 2];
}

// Times count calls of 0x101 with no payload, each reply required to succeed. The rate is taken
// before Close, so the goodbye is not counted; at 10 ms pacing the bound is 100 per second.
double RoundTrips(const testsupport::TempHandset& handset, int count) {
  Session s;
  if (!s.Open(handset)) return 0;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::optional<pcsync::Reply> reply = s.client.Call(0x101);
    if (!reply || !reply->ok()) return 0;
  }
  const double rate = count / Since(start);
  s.Close();
  return rate;
}

// A minimal scan: list the folder, then open each file, read 20 bytes, close it.
double PlainScan(const fs::path& folder) {
  // Not recursive: only regular files directly in folder are opened.
  const auto start = Clock::now();
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  char head[20];
  size_t total = 0;
  for (const fs::path& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    // A failed read returns -1 and counts as 0; the total only shows that the scan touched data.
    total += static_cast<size_t>(std::max<ssize_t>(0, ::read(fd, head, sizeof head)));
    ::close(fd);
  }
  const double seconds = Since(start);
  // Only a warning: the elapsed time is the figure returned.
  if (total == 0) std::fprintf(stderr, "scan read nothing\n");
  return seconds;
}

// Times one playlist query with an empty text. lines receives the answer's count, or 0 when there
// is no reply or the answer does not parse.
double PlaylistQuery(const testsupport::TempHandset& handset, size_t* lines) {
  Session s;
  if (!s.Open(handset)) return 0;
  const auto start = Clock::now();
  std::optional<pcsync::Reply> reply =
      s.client.Call(wire::kCommandPlaylistQuery, pcsync::TextPayload(""));
  const double seconds = Since(start);
  s.Close();
  std::optional<pcsync::PlaylistAnswer> answer =
      reply ? pcsync::ReadPlaylistAnswer(reply->payload) : std::nullopt;
  *lines = answer ? answer->count : 0;
  return seconds;
}

// One table row; the widths 44, 22, 22, 8 and 8 plus a space on each side match the dash runs 46,
// 24, 24, 10 and 10 of the separator row in main.
void Row(const char* figure, const std::string& measured, const std::string& reference,
         const std::string& ratio, const char* goal) {
  std::printf("| %-44s | %-22s | %-22s | %-8s | %-8s |\n", figure, measured.c_str(),
              reference.c_str(), ratio.c_str(), goal);
}

// Formats one number into 64 bytes; snprintf truncates anything longer.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Appends " (miss)" when value fails the goal: at least goal when at_least is true, at most goal
// otherwise. For example, 0.93 against 0.95 with at_least gives "0.93 (miss)".
std::string Ratio(double value, bool at_least, double goal) {
  return Format("%.2f", value) + ((at_least ? value >= goal : value <= goal) ? "" : " (miss)");
}

}  // namespace

int main() {
  const char* mib_text = std::getenv("PERF_MIB");
  // atoi returns 0 for text it cannot read, so a missing, zero, negative or non-numeric PERF_MIB
  // falls back to 32.
  const size_t mib =
      mib_text && std::atoi(mib_text) > 0 ? static_cast<size_t>(std::atoi(mib_text)) : 32;
  const std::vector<uint8_t> content = Content(mib << 20);
  // One full frame per 10 ms pause: 40950 / 0.010 = 4,095,000 bytes per second, shown as 4.10
  // MB/s.
  const double paced_bound = kPayload / 0.010;

  testsupport::HandsetOptions paced_options;
  paced_options.receive_pause_ms = 10;
  testsupport::TempHandset paced(paced_options);
  // The paced read-back reads the file this upload left, so the order matters; the round trips
  // reuse the same handset.
  const Transfer paced_up = Upload(paced, content);
  const Transfer paced_read = ReadBack(paced, content);
  const double round_trips = RoundTrips(paced, 300);

  testsupport::HandsetOptions fast_options;
  fast_options.receive_pause_ms = 0;
  testsupport::TempHandset fast(fast_options);
  const Transfer fast_up = Upload(fast, content);
  const Transfer fast_read = ReadBack(fast, content);
  const std::string plain_file = fast.root() + "/plain.bin";
  // The plain reference keeps its file under the same handset root, and the read-back pass reads
  // what the upload pass wrote.
  const double plain_up = PlainStopAndWait(plain_file, content.size(), true);
  const double plain_read = PlainStopAndWait(plain_file, content.size(), false);

  // Whole commands, each a process that starts the agent on the handset (median of 9).
  const std::string source = fast.root() + "/perf-source.dcf";
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  const std::string small_source = fast.root() + "/perf-small.dcf";
  std::ofstream(small_source, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), 4096);
  // Each pcsync run starts and ends its own agent, so these times include the session start that
  // the transfer figures leave out.
  const double put_seconds = MedianPcsyncSeconds({"--handset", fast.root(), "put", source}, 9);
  const double small_put_seconds =
      MedianPcsyncSeconds({"--handset", fast.root(), "put", small_source}, 9);
  const double ping_seconds = MedianPcsyncSeconds({"--handset", fast.root(), "ping"}, 9);

  testsupport::TempHandset library(fast_options);
  const fs::path music = fs::path(library.fs()) / "My Documents/Tavio";
  // A music file as the handset sniffs it: its content type at the start.
  std::vector<uint8_t> song = Content(4096);
  // Each 4 KiB music file begins with this type text followed by a zero byte.
  const std::string type = "audio/x-mp3";
  std::copy(type.begin(), type.end(), song.begin());
  song[type.size()] = 0;
  // All 10,000 files share the same bytes; main later requires exactly 10000 playlist lines.
  for (int i = 0; i < 10000; ++i) {
    std::ofstream out(music / ("track" + std::to_string(i) + ".dcf"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(song.data()),
              static_cast<std::streamsize>(song.size()));
  }
  size_t lines = 0;
  // The first, untimed scan warms the page cache, so the agent's query and the timed plain scan
  // both read cached data.
  PlainScan(music);  // both sides start with a warm page cache
  const double agent_scan = PlaylistQuery(library, &lines);
  const double plain_scan = PlainScan(music);

  testsupport::TempHandset big(fast_options);
  // Each Session starts its own agent, so the VmHWM taken here covers this 256 MiB upload only.
  const Transfer big_up = Upload(big, Content(256u << 20));
  testsupport::TempHandset read_handset(fast_options);
  const std::vector<uint8_t> read_content = Content(32u << 20);
  // This upload only puts the 32 MiB file in place, and its figures are discarded; only the
  // read-back's memory is reported.
  Upload(read_handset, read_content);
  const Transfer big_read = ReadBack(read_handset, read_content);

  // A failure is reported, but the table is still printed; the exit code below carries the
  // failure.
  if (!paced_up.ok || !paced_read.ok || !fast_up.ok || !fast_read.ok || !big_up.ok ||
      !big_read.ok || lines != 10000) {
    std::fprintf(stderr, "a measurement failed (playlist lines %zu)\n", lines);
  }
  const double size = static_cast<double>(content.size());
  // The transfer size in GiB, so CPU seconds divided by gib are seconds per GiB; for 32 MiB, gib
  // is 0.03125.
  const double gib = size / (1u << 30);
  std::printf("DeviceAgent performance (%zu MiB transfers)\n\n", mib);
  Row("figure", "agent", "reference", "ratio", "goal");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(24, '-').c_str(),
              std::string(24, '-').c_str(), std::string(10, '-').c_str(),
              std::string(10, '-').c_str());
  // The ratio is the measured rate over the bound; for example, 3.9 MB/s against 4.095 MB/s gives
  // 0.95.
  Row("upload, 10 ms pacing", Format("%.2f MB/s", size / paced_up.seconds / 1e6),
      Format("bound %.2f MB/s", paced_bound / 1e6),
      Ratio(size / paced_up.seconds / paced_bound, true, 0.95), ">= 0.95");
  Row("read-back, 10 ms pacing", Format("%.2f MB/s", size / paced_read.seconds / 1e6),
      Format("bound %.2f MB/s", paced_bound / 1e6),
      Ratio(size / paced_read.seconds / paced_bound, true, 0.95), ">= 0.95");
  Row("upload, no pause", Format("%.1f MB/s", size / fast_up.seconds / 1e6),
      Format("plain %.1f MB/s", plain_up / 1e6),
      Ratio(size / fast_up.seconds / plain_up, true, 0.8), ">= 0.8");
  Row("read-back, no pause", Format("%.1f MB/s", size / fast_read.seconds / 1e6),
      Format("plain %.1f MB/s", plain_read / 1e6),
      Ratio(size / fast_read.seconds / plain_read, true, 0.8), ">= 0.8");
  // The reference time for the whole command is size divided by the plain upload rate, so the
  // ratio is plain time over command time.
  Row("pcsync put, whole command, no pause", Format("%.3f s", put_seconds),
      Format("plain %.3f s", size / plain_up), Ratio(size / plain_up / put_seconds, true, 0.8),
      ">= 0.8");
  Row("pcsync put of 4 KiB, whole command", Format("%.3f s", small_put_seconds), "", "", "");
  Row("session start: pcsync ping, whole command", Format("%.3f s", ping_seconds), "", "",
      "<= 0.020");
  Row("agent CPU per GiB uploaded, no pause", Format("%.2f s", fast_up.cpu_seconds / gib), "", "",
      "<= 1 s");
  Row("agent CPU per GiB read back, no pause", Format("%.2f s", fast_read.cpu_seconds / gib), "",
      "", "");
  Row("0x101 round trips, 10 ms pacing", Format("%.1f /s", round_trips), "bound 100.0 /s",
      Format("%.2f", round_trips / 100.0), "");
  // Here the ratio is agent time over plain scan time, so lower is better and the goal is an upper
  // limit.
  Row("0x1001 with 10,000 music files", Format("%.3f s", agent_scan),
      Format("plain scan %.3f s", plain_scan), Ratio(agent_scan / plain_scan, false, 1.5),
      "<= 1.5");
  Row("peak memory, 256 MiB upload (over idle)",
      Format("%.0f KiB", static_cast<double>(big_up.peak_kib - big_up.idle_kib)),
      Format("idle %.0f KiB", static_cast<double>(big_up.idle_kib)), "", "few 100 KiB");
  // The read-back holds the whole file while it is read, so its peak over idle, divided by the 32
  // MiB file, should come out near 1.
  Row("peak memory, 32 MiB 0x1200 read (over idle)",
      Format("%.1f MiB", static_cast<double>(big_read.peak_kib - big_read.idle_kib) / 1024),
      Format("file %.1f MiB", 32.0),
      Format("%.2f", static_cast<double>(big_read.peak_kib - big_read.idle_kib) / 1024 / 32.0),
      "~1");
  // Exit 0 only when every transfer succeeded and the playlist held 10000 lines; a missed goal
  // alone does not change it.
  return paced_up.ok && paced_read.ok && fast_up.ok && fast_read.ok && big_up.ok && big_read.ok &&
                 lines == 10000
             ? 0
             : 1;
}
