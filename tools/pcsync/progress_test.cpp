/*
 * Checks the progress helpers on fixed inputs: figure formatting, and the fitting of ProgressLine
 * to any width. It also checks that resumed transfers count only sent bytes. Last, it checks that
 * a Progress off a terminal writes only its summary line, captured through an in-memory stream.
 */
#include "tools/pcsync/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/code_page.h"

namespace pcsync {
namespace {

using std::chrono::seconds;

TEST(Progress, FormatsFigures) {
  EXPECT_EQ(FormatBytes(0), "0 B");
  EXPECT_EQ(FormatBytes(1023), "1023 B");
  EXPECT_EQ(FormatBytes(1536), "1.5 KiB");
  EXPECT_EQ(FormatBytes(64ull << 20), "64.0 MiB");
  EXPECT_EQ(FormatBytes(2ull << 30), "2.00 GiB");
  EXPECT_EQ(FormatDuration(seconds(7)), "0:07");
  EXPECT_EQ(FormatDuration(seconds(754)), "12:34");
  EXPECT_EQ(FormatDuration(seconds(3723)), "1:02:03");
}

TEST(Progress, LineShowsBytesRateAndTimeLeft) {
  // 1 MiB done of 4 MiB in 2 s is 512 KiB/s, and the 3 MiB left at that rate take 6 s, hence "0:06
  // left".
  std::string line = ProgressLine("song.dcf", 1 << 20, 4 << 20, seconds(2), 100);
  EXPECT_NE(line.find("song.dcf ["), std::string::npos) << line;
  EXPECT_NE(line.find("1.0 MiB / 4.0 MiB"), std::string::npos) << line;
  EXPECT_NE(line.find("512.0 KiB/s"), std::string::npos) << line;
  EXPECT_NE(line.find("0:06 left"), std::string::npos) << line;
  EXPECT_LE(line.size(), 100u);
  // Zero elapsed gives no rate, so the time left is unknown.
  EXPECT_NE(ProgressLine("x", 0, 10, seconds(0), 80).find("--:-- left"), std::string::npos);

  // A 200-column name at width 60 must be cut while the byte figures stay.
  std::string narrow = ProgressLine(std::string(200, 'n'), 5, 10, seconds(1), 60);
  EXPECT_LE(narrow.size(), 60u) << "a long name gives way: " << narrow;
  EXPECT_NE(narrow.find("5 B / 10 B"), std::string::npos) << narrow;
}

TEST(Progress, LineFitsEveryWidth) {
  // A wide name (each of these takes two columns) and figures that change their length.
  const std::string name = "\xEB\x85\xB8\xEB\x9E\x98 song with a long name.dcf";
  // Every width from 0 up, including widths too narrow for any figures, must give a line within
  // that width.
  for (size_t width = 0; width <= 120; ++width) {
    std::string line = ProgressLine(name, 123456789, 987654321, seconds(3), width);
    EXPECT_LE(DisplayWidth(line), width) << width << ": " << line;
    // Cut between characters, never inside one.
    std::u16string wide;
    // A cut inside a multi-byte sequence would make this conversion fail.
    EXPECT_TRUE(platform::Ok(platform::Utf8ToUtf16(line, &wide))) << line;
  }
  EXPECT_EQ(DisplayWidth("\xEB\x85\xB8"
                         "a"),
            3u);
  EXPECT_NE(ProgressLine("x", 5, 10, seconds(1), 20).find("5 B / 10 B"), std::string::npos);
}

TEST(Progress, ResumedTransferCountsOnlyWhatWasSent) {
  // 3 MiB were there; 1 MiB more went in 2 s.
  std::string summary =
      SummaryLine("song.dcf", 4 << 20, 4 << 20, seconds(2), "done", uint64_t{3} << 20);
  EXPECT_EQ(summary, "song.dcf: done, resumed at 3.0 MiB, sent 1.0 MiB in 2.0 s (512.0 KiB/s)");
  // At zero elapsed only the resumed 3 MiB are done, so there is no rate and no time left.
  std::string line = ProgressLine("song.dcf", 3 << 20, 4 << 20, seconds(0), 100, 3 << 20);
  EXPECT_NE(line.find("--:-- left"), std::string::npos) << "no rate from bytes not sent: " << line;
}

TEST(Progress, QuietOutsideATerminal) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  {
    Progress progress("song.dcf", 2048, out, false);
    progress.Advance(1024);
    progress.Advance(1024);
    progress.Finish("done");
  }
  std::fclose(out);
  std::string written(text, size);
  free(text);
  EXPECT_TRUE(written.starts_with("song.dcf: done, 2.0 KiB in ")) << written;
  // No bar was drawn, so only the summary ends in a line feed.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
}

}  // namespace
}  // namespace pcsync
