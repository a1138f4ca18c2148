#include "tools/pcsync/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace pcsync {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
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

double BytesPerSecond(uint64_t done, std::chrono::duration<double> elapsed) {
  return elapsed.count() > 0 ? static_cast<double>(done) / elapsed.count() : 0.0;
}

size_t TerminalWidth(FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultWidth;
}

}  // namespace

std::string FormatBytes(uint64_t bytes) {
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  return Printf(value < 10 && unit >= 2 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
}

std::string FormatDuration(std::chrono::seconds duration) {
  long long s = std::max<long long>(0, duration.count());
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

std::string ProgressLine(const std::string& label, uint64_t done, uint64_t total,
                         std::chrono::duration<double> elapsed, size_t width) {
  double rate = BytesPerSecond(done, elapsed);
  std::string left = "--:--";
  if (rate > 0 && total >= done) {
    left = FormatDuration(std::chrono::seconds(
        static_cast<long long>(std::ceil(static_cast<double>(total - done) / rate))));
  }
  std::string figures = " " + FormatBytes(done) + " / " + FormatBytes(total) + "  " +
                        FormatBytes(static_cast<uint64_t>(rate)) + "/s  " + left + " left";
  // The label gives way first, then the bar; the figures always show. The bar's width depends
  // on the terminal only, so that it stays put while the figures change.
  size_t room = width > kFiguresRoom ? width - kFiguresRoom : 0;
  size_t bar_width = std::max(kMinBarWidth, std::min(kMaxBarWidth, room / 2));
  std::string name = label;
  size_t left_room = width > figures.size() ? width - figures.size() : 0;
  size_t name_room = left_room > bar_width + 3 ? left_room - bar_width - 3 : 0;
  if (name.size() > name_room) name = name_room > 3 ? name.substr(0, name_room - 3) + "..." : "";
  size_t filled = total == 0 ? bar_width
                             : static_cast<size_t>(static_cast<double>(bar_width) *
                                                   static_cast<double>(std::min(done, total)) /
                                                   static_cast<double>(total));
  std::string bar = "[" + std::string(filled, '#') + std::string(bar_width - filled, '-') + "]";
  return (name.empty() ? "" : name + " ") + bar + figures;
}

std::string SummaryLine(const std::string& label, uint64_t done, uint64_t total,
                        std::chrono::duration<double> elapsed, const std::string& outcome) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", elapsed.count());
  std::string line = label + ": " + outcome + ", " + FormatBytes(done);
  if (done != total) line += " of " + FormatBytes(total);
  return line + " in " + seconds + " (" +
         FormatBytes(static_cast<uint64_t>(BytesPerSecond(done, elapsed))) + "/s)";
}

Progress::Progress(std::string label, uint64_t total, FILE* out)
    : Progress(std::move(label), total, out, isatty(fileno(out)) != 0) {}

Progress::Progress(std::string label, uint64_t total, FILE* out, bool terminal)
    : label_(std::move(label)), total_(total), out_(out), terminal_(terminal) {
  if (terminal_) Draw();
}

Progress::~Progress() {
  if (!finished_) Finish("stopped");
}

void Progress::Advance(uint64_t bytes) {
  done_ += bytes;
  if (terminal_ && Clock::now() - last_draw_ >= kRedrawInterval) Draw();
}

void Progress::Draw() {
  last_draw_ = Clock::now();
  std::string line =
      ProgressLine(label_, done_, total_, last_draw_ - start_, TerminalWidth(out_) - 1);
  // Clear to the end of the line: a shorter line must not leave the end of a longer one.
  std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  std::fflush(out_);
}

void Progress::Finish(const std::string& outcome) {
  if (finished_) return;
  finished_ = true;
  if (terminal_) std::fputs("\r\x1b[K", out_);
  std::fprintf(out_, "%s\n",
               SummaryLine(label_, done_, total_, Clock::now() - start_, outcome).c_str());
  std::fflush(out_);
}

}  // namespace pcsync
