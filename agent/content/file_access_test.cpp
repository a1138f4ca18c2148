/*
 * Exercises the path-based file calls against a temporary handset whose file tree the host can
 * also reach through Host(). Tests seed files with WriteHost and check the results directly on
 * disk. The cases cover size queries, the four open modes, stream calls on closed handles, delete,
 * rename, folder creation and replacement. They also cover the 259- and 255-character path limits,
 * line reading with lines longer than the buffer, and the ASCII-only compare.
 */
#include "agent/content/file_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {
namespace fs = std::filesystem;

class FileAccessTest : public ::testing::Test {
 protected:
  // Points the platform at this test's handset and reloads it before any call is made.
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
  }
  // Host paths use forward slashes under the handset's file root.
  std::string Host(const std::string& relative) { return handset_.fs() + relative; }
  void WriteHost(const std::string& relative, const std::string& text) {
    std::ofstream(Host(relative), std::ios::binary) << text;
  }

  testsupport::TempHandset handset_;
};

TEST_F(FileAccessTest, SizeOf) {
  WriteHost("/Windows/empty.txt", "");
  WriteHost("/Windows/five.txt", "12345");
  EXPECT_EQ(FileSizeOf("\\Windows\\missing.txt"), -8);
  EXPECT_EQ(FileSizeOf("\\Windows\\empty.txt"), 0);
  // Handset paths match regardless of letter case and accept either separator.
  EXPECT_EQ(FileSizeOf("\\windows/FIVE.TXT"), 5);
  // A folder cannot be opened for reading, so it too reports -8.
  EXPECT_EQ(FileSizeOf("\\Windows"), -8);
  EXPECT_EQ(FileSizeOf("\\Windows\\bad\xB1"), -8);
}

TEST_F(FileAccessTest, OpenModes) {
  // Update and Read both need an existing file, and neither creates one.
  EXPECT_EQ(FileOpen("\\Windows\\new.txt", OpenMode::kUpdate), nullptr);
  EXPECT_EQ(FileOpen("\\Windows\\new.txt", OpenMode::kRead), nullptr);
  EXPECT_EQ(FileOpen("\\Windows\\new.txt", static_cast<OpenMode>(7)), nullptr);
  EXPECT_FALSE(fs::exists(Host("/Windows/new.txt")));

  FileHandle file = FileOpen("\\Windows\\new.txt", OpenMode::kAppend);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileWrite(file, "abc", 3), 3u);
  FileClose(file);
  EXPECT_EQ(file, nullptr);
  // After FileClose the handle is empty, so writes store nothing and seeks report -1.
  EXPECT_EQ(FileWrite(file, "abc", 3), 0u);
  EXPECT_EQ(FileSeek(file, 0, SeekFrom::kEnd), -1);

  file = FileOpen("\\Windows\\new.txt", OpenMode::kUpdate);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileSeek(file, 1, SeekFrom::kStart), 1);
  EXPECT_EQ(FileWrite(file, "X", 1), 1u);
  EXPECT_EQ(FileSeek(file, 0, SeekFrom::kEnd), 3);
  // From position 3, stepping back 4 would land before the start, so the seek fails.
  EXPECT_EQ(FileSeek(file, -4, SeekFrom::kCurrent), -1);
  FileClose(file);

  file = FileOpen("\\Windows\\new.txt", OpenMode::kRead);
  char buffer[8] = {};
  EXPECT_EQ(FileRead(file, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer), "aXc");
  EXPECT_EQ(FileRead(file, buffer, sizeof buffer), 0u);
  FileClose(file);

  // Create empties the existing three-byte file.
  file = FileOpen("\\Windows\\new.txt", OpenMode::kCreate);
  ASSERT_NE(file, nullptr);
  FileClose(file);
  EXPECT_EQ(FileSizeOf("\\Windows\\new.txt"), 0);
  EXPECT_EQ(FileOpen("\\Windows", OpenMode::kRead), nullptr);
}

TEST_F(FileAccessTest, DeleteRenameCreateReplace) {
  WriteHost("/Windows/a.dcf", "a");
  WriteHost("/Windows/b.dcf", "b");
  EXPECT_EQ(DeletePath("\\Windows\\missing.dcf"), -1);
  // Rename refuses to overwrite an existing target.
  EXPECT_EQ(RenamePath("\\Windows\\a.dcf", "\\Windows\\b.dcf"), -1);
  EXPECT_EQ(RenamePath("\\Windows\\a.dcf", "\\Windows\\c.dcf"), 0);
  EXPECT_EQ(CreateOneFolder("\\Windows\\Sub"), 0);
  EXPECT_EQ(CreateOneFolder("\\Windows\\Sub"), -1);
  // Only one level is made, so a path whose parent is missing fails.
  EXPECT_EQ(CreateOneFolder("\\Windows\\Deep\\Sub"), -1);
  EXPECT_EQ(ReplaceFile("\\Windows\\c.dcf", "\\Windows\\b.dcf"), 0);
  // The replacement file is consumed, so c.dcf no longer exists.
  EXPECT_EQ(FileSizeOf("\\Windows\\c.dcf"), -8);
  EXPECT_EQ(DeletePath("\\Windows\\B.DCF"), 0);
  EXPECT_FALSE(fs::exists(Host("/Windows/b.dcf")));

  // "기억 장치 카드" in code page 949 lands on disk as UTF-8.
  EXPECT_EQ(CreateOneFolder("\\\xB1\xE2\xBE\xEF\x20\xC0\xE5\xC4\xA1\x20\xC4\xAB\xB5\xE5"), 0);
  EXPECT_TRUE(fs::is_directory(Host("/기억 장치 카드")));
}

TEST_F(FileAccessTest, PathLengthLimits) {
  // "\Windows\" is 9 characters; the rest of each path is one name.
  const std::string folder = "\\Windows\\";
  // 9 + 246 gives 255 bytes, the most that RenamePath and CreateOneFolder accept. The other paths
  // are 256, 259 (the FileOpen limit) and 260 bytes.
  const std::string p255 = folder + std::string(246, 'a');
  const std::string p256 = folder + std::string(247, 'b');
  const std::string p259 = folder + std::string(250, 'c');
  const std::string p260 = folder + std::string(251, 'd');

  EXPECT_EQ(CreateOneFolder(p256), -1);
  EXPECT_FALSE(fs::exists(Host("/Windows/" + std::string(247, 'b'))));
  EXPECT_EQ(CreateOneFolder(p255), 0);

  FileHandle file = FileOpen(p259, OpenMode::kCreate);
  EXPECT_NE(file, nullptr) << "259 characters fit";
  FileClose(file);
  EXPECT_EQ(FileOpen(p260, OpenMode::kCreate), nullptr);
  EXPECT_FALSE(fs::exists(Host("/Windows/" + std::string(251, 'd'))));
  EXPECT_EQ(FileSizeOf(p259), 0);
  EXPECT_EQ(FileSizeOf(p260), -8);

  // RenamePath takes 255 characters on either side, though the file itself has a longer name.
  EXPECT_EQ(RenamePath(p259, p255 + "x"), -1);
  const std::string short_name = folder + std::string(246, 'e');
  EXPECT_EQ(RenamePath(p255, short_name), 0);
  EXPECT_EQ(DeletePath(p259), 0);
  EXPECT_EQ(DeletePath(p260), -1);

  // A zero byte ends a path: what follows it is not part of the name.
  WriteHost("/Windows/z.txt", "z");
  // 19 bytes are passed, but the name ends at byte 14, so the size of the one-byte z.txt is
  // returned.
  EXPECT_EQ(FileSizeOf(std::string_view("\\Windows\\z.txt\0junk", 19)), 1);
}

TEST_F(FileAccessTest, ReadLine) {
  const std::string long_line(600, 'x');
  WriteHost("/Windows/playlist.lst", "short\n" + long_line + "\n\nlast");
  FileHandle file = FileOpen("\\Windows\\playlist.lst", OpenMode::kRead);
  ASSERT_NE(file, nullptr);
  char line[520];
  std::vector<std::string> lines;
  while (FileReadLine(file, line, sizeof line)) lines.emplace_back(line);
  // With a 520-byte buffer, the 600-byte line comes back as 519 bytes and then the remaining 81
  // with its line feed. The file's last line has no line feed.
  std::vector<std::string> expected = {"short\n", std::string(519, 'x'),
                                       std::string(81, 'x') + "\n", "\n", "last"};
  EXPECT_EQ(lines, expected);

  std::memset(line, '#', sizeof line);
  EXPECT_FALSE(FileReadLine(file, line, sizeof line));
  EXPECT_EQ(line[0], '#') << "the buffer is untouched at the end";
  // A size of 1 leaves no room for a byte and its terminator, so no line is read.
  EXPECT_FALSE(FileReadLine(file, line, 1));
  FileHandle none;
  EXPECT_FALSE(FileReadLine(none, line, sizeof line));
}

TEST(CompareIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    size_t n;
    int sign;
  } cases[] = {
      {"MULTIMEDIA/MOD", "multimedia/mod", 14, 0},
      {"abc", "abd", 2, 0},
      {"abc", "abd", 3, -1},
      {"abd", "ABC", 3, 1},
      {"ab", "abc", 3, -1},
      {"abc", "xyz", 0, 0},
      {"[", "{", 1, -1},               // only a-z fold, not the bytes around them
      {"\xC1", "\xE1", 1, -1},         // nor Latin-1 or code page bytes
      {"\xB1\x41", "\xB1\x61", 2, 0},  // a trail byte that looks like a letter folds
      {std::string_view("a\0x", 3), std::string_view("a\0y", 3), 3, 0},
  };
  for (const Case& c : cases) {
    int r = CompareIgnoringAsciiCase(c.a, c.b, c.n);
    // Only the sign of the result is checked, not its value.
    int sign = r < 0 ? -1 : r > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b << " n=" << c.n;
  }
}

}  // namespace
}  // namespace agent
