#include "tools/pcsync/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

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
  std::string line = ProgressLine("song.dcf", 1 << 20, 4 << 20, seconds(2), 100);
  EXPECT_NE(line.find("song.dcf ["), std::string::npos) << line;
  EXPECT_NE(line.find("1.0 MiB / 4.0 MiB"), std::string::npos) << line;
  EXPECT_NE(line.find("512.0 KiB/s"), std::string::npos) << line;
  EXPECT_NE(line.find("0:06 left"), std::string::npos) << line;
  EXPECT_LE(line.size(), 100u);
  EXPECT_NE(ProgressLine("x", 0, 10, seconds(0), 80).find("--:-- left"), std::string::npos);

  std::string narrow = ProgressLine(std::string(200, 'n'), 5, 10, seconds(1), 60);
  EXPECT_LE(narrow.size(), 60u) << "a long name gives way: " << narrow;
  EXPECT_NE(narrow.find("5 B / 10 B"), std::string::npos) << narrow;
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
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
}

}  // namespace
}  // namespace pcsync
