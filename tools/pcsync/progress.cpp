/*
 * Formats and draws transfer progress. Free functions turn byte counts, durations and UTF-8 text
 * width into text, ProgressLine fits label, bar and figures into a column budget, and SummaryLine
 * writes the closing line. Progress holds the counters and start time. On a terminal it redraws
 * ProgressLine in place, throttled by kProgressRedrawInterval. Each instance prints one summary
 * line from Finish, called directly or by the destructor.
 */
#include "tools/pcsync/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace pcsync {
namespace {

constexpr size_t kDefaultWidth = 80;
constexpr size_t kMinBarWidth = 10;
constexpr size_t kMaxBarWidth = 40;
// Room kept for the figures when the bar's width is chosen.
constexpr size_t kFiguresRoom = 50;

std::string Printf(const char* format, double value, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, format, value, unit);
  return text;
}

// A zero elapsed time gives a rate of 0, which ProgressLine shows as an unknown time left instead
// of dividing by zero.
double BytesPerSecond(uint64_t done, std::chrono::duration<double> elapsed) {
  return elapsed.count() > 0 ? static_cast<double>(done) / elapsed.count() : 0.0;
}

}  // namespace

size_t TerminalWidth(FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultWidth;
}

std::string FormatBytes(uint64_t bytes) {
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  // Two decimals appear only for GiB or TiB values below 10: 2 << 30 becomes 2.0 at unit index 2,
  // printed "2.00 GiB", while 1536 becomes "1.5 KiB".
  return Printf(value < 10 && unit >= 2 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
}

std::string FormatDuration(std::chrono::seconds duration) {
  // Negative durations show as 0:00, and hours appear only from 3600 s, so 3723 s is 1:02:03.
  long long s = std::max<long long>(0, duration.count());
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

size_t DisplayWidth(std::string_view text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte alone; a stray continuation byte counts as one
    // single-column character.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    uint32_t code = lead < 0x80 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    // Code points in these ranges take two columns; all others take one.
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
    columns += wide ? 2 : 1;
    i += length;
  }
  return columns;
}

namespace {

// The longest start of `text` that takes at most `columns`, cut between characters.
std::string FitColumns(const std::string& text, size_t columns) {
  size_t end = 0;
  while (end < text.size()) {
    // Skips continuation bytes so the cut never falls inside a character.
    size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (DisplayWidth(std::string_view(text).substr(0, next)) > columns) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace

std::string ProgressLine(const std::string& label, uint64_t done, uint64_t total,
                         std::chrono::duration<double> elapsed, size_t width, uint64_t resumed_at) {
  const uint64_t sent = done > resumed_at ? done - resumed_at : 0;
  double rate = BytesPerSecond(sent, elapsed);
  std::string left = "--:--";
  // Time left needs a positive rate and done not past total, so total - done cannot wrap. It is
  // rounded up: 3 MiB left at 512 KiB/s gives 0:06.
  if (rate > 0 && total >= done) {
    left = FormatDuration(std::chrono::seconds(
        static_cast<long long>(std::ceil(static_cast<double>(total - done) / rate))));
  }
  const std::string bytes = " " + FormatBytes(done) + " / " + FormatBytes(total);
  const std::string with_rate = bytes + "  " + FormatBytes(static_cast<uint64_t>(rate)) + "/s";
  // The figures give way from the right when even they do not fit.
  std::string figures = with_rate + "  " + left + " left";
  // Drops the time left first, then the rate; if the byte counts alone still exceed width, no
  // figures remain.
  for (const std::string* shorter : {&with_rate, &bytes}) {
    if (figures.size() <= width) break;
    figures = *shorter;
  }
  if (figures.size() > width) figures.clear();
  // The bar's width depends on the terminal only, so that it stays put while the figures
  // change; on a narrow terminal it takes what the figures leave, or goes.
  size_t room = width > kFiguresRoom ? width - kFiguresRoom : 0;
  // The bar is half of what is left after 50 columns, clamped to 10..40: width 99 gives 24, and
  // width 60 gives 5, raised to 10.
  size_t bar_width = std::max(kMinBarWidth, std::min(kMaxBarWidth, room / 2));
  const size_t left_room = width - figures.size();
  // When that bar does not fit beside the figures, it takes all remaining columns minus its two
  // brackets if at least three remain inside; otherwise it is dropped.
  if (left_room < bar_width + 2) bar_width = left_room >= 2 + 3 ? left_room - 2 : 0;
  std::string bar;
  if (bar_width > 0) {
    // A zero total shows a full bar, and done past total is capped so the fill never exceeds the
    // bar.
    size_t filled = total == 0 ? bar_width
                               : static_cast<size_t>(static_cast<double>(bar_width) *
                                                     static_cast<double>(std::min(done, total)) /
                                                     static_cast<double>(total));
    bar = "[" + std::string(filled, '#') + std::string(bar_width - filled, '-') + "]";
  }
  const size_t name_room = left_room > bar.size() + 1 ? left_room - bar.size() - 1 : 0;
  std::string name = label;
  if (DisplayWidth(name) > name_room) {
    // A cut name with "..." needs more than three columns of room; otherwise the name is dropped
    // entirely.
    name = name_room > 3 ? FitColumns(name, name_room - 3) + "..." : "";
  }
  return (name.empty() ? "" : name + " ") + bar + figures;
}

std::string SummaryLine(const std::string& label, uint64_t done, uint64_t total,
                        std::chrono::duration<double> elapsed, const std::string& outcome,
                        uint64_t resumed_at) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", elapsed.count());
  const uint64_t sent = done > resumed_at ? done - resumed_at : 0;
  // Both counts exclude resumed bytes, so a resumed transfer that completes omits the "of" part.
  const uint64_t wanted = total > resumed_at ? total - resumed_at : 0;
  std::string line = label + ": " + outcome + ", ";
  if (resumed_at > 0) line += "resumed at " + FormatBytes(resumed_at) + ", sent ";
  line += FormatBytes(sent);
  if (sent != wanted) line += " of " + FormatBytes(wanted);
  return line + " in " + seconds + " (" +
         FormatBytes(static_cast<uint64_t>(BytesPerSecond(sent, elapsed))) + "/s)";
}

Progress::Progress(std::string label, uint64_t total, FILE* out)
    : Progress(std::move(label), total, out, isatty(fileno(out)) != 0) {}

Progress::Progress(std::string label, uint64_t total, FILE* out, bool terminal)
    : label_(std::move(label)), total_(total), out_(out), terminal_(terminal) {
  if (terminal_) Draw();
}

// Without Finish, as on an early return, the summary says "stopped".
Progress::~Progress() {
  if (!finished_) Finish("stopped");
}

void Progress::ResumeAt(uint64_t offset) {
  done_ = offset;
  resumed_at_ = offset;
  if (terminal_) Draw();
}

void Progress::Advance(uint64_t bytes) {
  done_ += bytes;
  // Counting always happens; drawing happens only on a terminal and at most once per redraw
  // interval.
  if (terminal_ && Clock::now() - last_draw_ >= kProgressRedrawInterval) Draw();
}

void Progress::Draw() {
  last_draw_ = Clock::now();
  std::string line = ProgressLine(label_, done_, total_, last_draw_ - start_,
                                  TerminalWidth(out_) - 1, resumed_at_);
  // Clear to the end of the line: a shorter line must not leave the end of a longer one.
  std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  std::fflush(out_);
}

void Progress::Finish(const std::string& outcome) {
  // Repeated calls print nothing, so the destructor after Finish adds no second summary.
  if (finished_) return;
  finished_ = true;
  // Erases the bar first so that the summary takes its place on the same line.
  if (terminal_) std::fputs("\r\x1b[K", out_);
  std::fprintf(
      out_, "%s\n",
      SummaryLine(label_, done_, total_, Clock::now() - start_, outcome, resumed_at_).c_str());
  std::fflush(out_);
}

}  // namespace pcsync
