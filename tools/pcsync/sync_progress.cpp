/*
 * Tracks a sync's progress and writes it to `out`. StartFile, Advance and FileDone update the
 * finished-file count, the current name and the bytes sent. On a terminal each of them redraws the
 * one line in place, and Advance does so at most once per kProgressRedrawInterval. Note clears the
 * line, prints its text and redraws. Finish writes the summary line once, and the destructor calls
 * it with "stopped" if nothing else did.
 */
#include "tools/pcsync/sync_progress.h"

#include <unistd.h>

#include "tools/pcsync/progress.h"

namespace pcsync {

SyncProgress::SyncProgress(int files, uint64_t bytes, FILE* out)
    : SyncProgress(files, bytes, out, out != nullptr && isatty(fileno(out)) != 0) {}

SyncProgress::SyncProgress(int files, uint64_t bytes, FILE* out, bool terminal)
    : files_(files), bytes_(bytes), out_(out), terminal_(terminal) {}

SyncProgress::~SyncProgress() {
  if (!finished_) Finish("stopped");
}

std::string SyncProgress::Label() const {
  // The count is of finished files; the one being sent follows it by name.
  std::string label = std::to_string(files_done_) + "/" + std::to_string(files_) + " files";
  if (!current_.empty()) label += " " + current_;
  return label;
}

void SyncProgress::StartFile(const std::string& name) {
  current_ = name;
  if (terminal_) Draw();
}

void SyncProgress::Advance(uint64_t bytes) {
  bytes_done_ += bytes;
  // last_draw_ starts as a default time point, so the first Advance draws; after that, bytes that
  // arrive within the interval are counted but not shown.
  if (terminal_ && Clock::now() - last_draw_ >= kProgressRedrawInterval) Draw();
}

void SyncProgress::FileDone() {
  ++files_done_;
  current_.clear();
  if (terminal_) Draw();
}

void SyncProgress::Draw() {
  last_draw_ = Clock::now();
  std::string line =
      ProgressLine(Label(), bytes_done_, bytes_, last_draw_ - start_, TerminalWidth(out_) - 1);
  // "\r" returns to the line's start, and "\x1b[K" erases whatever a longer earlier line left to
  // the right.
  std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  std::fflush(out_);
}

void SyncProgress::Note(const std::string& line) {
  if (!out_) return;
  if (terminal_) std::fputs("\r\x1b[K", out_);
  std::fprintf(out_, "%s\n", line.c_str());
  if (terminal_) Draw();
}

void SyncProgress::Finish(const std::string& outcome) {
  if (finished_ || !out_) return;
  finished_ = true;
  if (terminal_) std::fputs("\r\x1b[K", out_);
  std::string label = std::to_string(files_done_) + "/" + std::to_string(files_) + " files";
  std::fprintf(out_, "%s\n",
               SummaryLine(label, bytes_done_, bytes_, Clock::now() - start_, outcome).c_str());
  std::fflush(out_);
}

}  // namespace pcsync
