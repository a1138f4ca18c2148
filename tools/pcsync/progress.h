// What a person sees of a transfer (uploads and `get`). On a terminal, standard error shows a
// bar that is redrawn in place at most ten times a second: the label, the bar, bytes done of
// the total, the rate and the time left. Anywhere else (a pipe, a log file) nothing is drawn
// while the transfer runs and one quiet line sums it up at the end. Use from one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pcsync {

// A bar is redrawn at most this often.
inline constexpr std::chrono::milliseconds kProgressRedrawInterval{100};

// Columns of the terminal `out` shows on; 80 when it is not a terminal.
size_t TerminalWidth(FILE* out);

// "512 B", "1.5 KiB", "64.0 MiB", "2.00 GiB".
std::string FormatBytes(uint64_t bytes);
// "0:07", "12:34", "1:02:03".
std::string FormatDuration(std::chrono::seconds duration);
// Columns that UTF-8 `text` takes on a terminal (wide East Asian characters take two).
size_t DisplayWidth(std::string_view text);
// The terminal line (without the leading carriage return) for `done` of `total` bytes after
// `elapsed`, `width` columns wide at most: the label gives way first, then the bar, then the
// figures from the right. `resumed_at` bytes were there before the transfer began; the rate
// and the time left count only what was sent.
std::string ProgressLine(const std::string& label, uint64_t done, uint64_t total,
                         std::chrono::duration<double> elapsed, size_t width,
                         uint64_t resumed_at = 0);
// The summary line of a transfer, without its line feed: what was sent, in what time, at what
// rate; for a resumed transfer also where it resumed.
std::string SummaryLine(const std::string& label, uint64_t done, uint64_t total,
                        std::chrono::duration<double> elapsed, const std::string& outcome,
                        uint64_t resumed_at = 0);

class Progress {
 public:
  // Draws on `out` (standard error by default); `terminal` says whether to draw the bar
  // (default: whether `out` is a terminal).
  Progress(std::string label, uint64_t total, FILE* out = stderr);
  Progress(std::string label, uint64_t total, FILE* out, bool terminal);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();  // finishes with "stopped" when Finish was not called

  // The transfer continues one whose first `offset` bytes are there already.
  void ResumeAt(uint64_t offset);
  // `bytes` more are done.
  void Advance(uint64_t bytes);
  // Ends the display with its summary line: `outcome` is "done", "interrupted", an error...
  void Finish(const std::string& outcome);

  uint64_t done() const { return done_; }
  uint64_t resumed_at() const { return resumed_at_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  std::string label_;
  uint64_t total_;
  uint64_t done_ = 0;
  uint64_t resumed_at_ = 0;
  FILE* out_;
  bool terminal_;
  bool finished_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
};

}  // namespace pcsync
