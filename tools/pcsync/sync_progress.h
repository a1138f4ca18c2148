// The one progress display of a folder sync: files finished of the total and the file being sent,
// over the bytes of the whole sync with its rate and time left (the line of progress.h). Drawn in
// place on a terminal at most ten times a second; elsewhere only the closing summary line is
// written. Use from one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pcsync {

class SyncProgress {
 public:
  // With `out` null the display stays silent.
  SyncProgress(int files, uint64_t bytes, FILE* out = stderr);
  SyncProgress(int files, uint64_t bytes, FILE* out, bool terminal);
  SyncProgress(const SyncProgress&) = delete;
  SyncProgress& operator=(const SyncProgress&) = delete;
  ~SyncProgress();

  // A new file begins; `name` is shown beside the count.
  void StartFile(const std::string& name);
  void Advance(uint64_t bytes);
  // The current file is complete.
  void FileDone();
  // A line of its own (an error), printed above the display.
  void Note(const std::string& line);
  // Ends the display with the summary line ("done", "interrupted", ...).
  void Finish(const std::string& outcome);

  // The label of the display: "2/5 files song.dcf" while the third file, song.dcf, is sent.
  std::string Label() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  int files_;
  uint64_t bytes_;
  int files_done_ = 0;
  uint64_t bytes_done_ = 0;
  std::string current_;
  FILE* out_;
  bool terminal_;
  bool finished_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
};

}  // namespace pcsync
