/*
 * Tests of handset path resolution against a temporary handset. The fixture sets up a case-twin
 * folder pair and a file in fs/Windows, plus two links that point out of fs/ to a canary file
 * beside it. The tests go through ResolveHandsetPath and the handset file operations, and the
 * canary has to stay untouched.
 */
#include "platform/handset_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/code_page.h"
#include "platform/handset_files.h"
#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Converts a path to UTF-8 only so that a failing case can name it in its message.
std::string Narrow(std::u16string_view text) {
  std::string out;
  Utf16ToUtf8(text, &out);
  return out;
}

std::string ReadAll(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A handset with a canary file beside fs/ and symbolic links inside fs/ that point at it.
class HandsetPathTest : public ::testing::Test {
 protected:
  // SetHandsetRoot switches the handset and ReloadDevice drops the profile of the previous one, so
  // every test runs on its own folder.
  void SetUp() override {
    SetHandsetRoot(handset_.root());
    ReloadDevice();
    canary_ = handset_.root() + "/canary.txt";
    std::ofstream(canary_) << "canary";
    // "Music" and "music" differ only in case, which exercises the byte-order choice of the
    // case-insensitive scan.
    fs::create_directory(handset_.fs() + "/Windows/Music");
    fs::create_directory(handset_.fs() + "/Windows/music");
    std::ofstream(handset_.fs() + "/Windows/Readme.TXT") << "hello";
    // "out" is relative, so from fs/Windows "../.." leads to the handset root, where the canary
    // is.
    fs::create_directory_symlink("../..", handset_.fs() + "/Windows/out");
    fs::create_symlink(canary_, handset_.fs() + "/Windows/secret");
  }

  testsupport::TempHandset handset_;
  std::string canary_;
};

// Table of paths with the result expected and, for kOk, the host path under fs/. For example,
// "\\Windows\\MUSIC" picks "Music" because it sorts before "music". "C:\\Windows" fails on the
// colon, and the NUL case fails as a control character. Links at "out" end the walk with
// kNotFound, and so does the file "Readme.TXT" used as a folder.
TEST_F(HandsetPathTest, ResolvesUnderFs) {
  struct Case {
    std::u16string path;
    Result result;
    std::string host;  // relative to fs/, when the result is kOk
  } cases[] = {
      {u"\\Windows", Result::kOk, "/Windows"},
      {u"/windows", Result::kOk, "/Windows"},
      {u"windows\\", Result::kOk, "/Windows"},
      {u"\\\\WINDOWS//readme.txt", Result::kOk, "/Windows/Readme.TXT"},
      {u"Storage Card\\MOD", Result::kOk, "/Storage Card/MOD"},
      {u"\\STORAGE CARD/New.dcf", Result::kOk, "/Storage Card/New.dcf"},
      {u"\\Windows\\Music", Result::kOk, "/Windows/Music"},
      {u"\\Windows\\music", Result::kOk, "/Windows/music"},
      {u"\\Windows\\MUSIC", Result::kOk, "/Windows/Music"},
      {u"\\", Result::kOk, ""},
      {u"", Result::kOk, ""},
      {u"\\Windows\\..\\..", Result::kAccessDenied, ""},
      {u"\\..\\canary.txt", Result::kAccessDenied, ""},
      {u"..", Result::kAccessDenied, ""},
      {u"\\Windows\\.", Result::kAccessDenied, ""},
      {u"\\Windows\\out\\canary.txt", Result::kNotFound, ""},
      {u"\\Windows\\OUT\\canary.txt", Result::kNotFound, ""},
      {u"\\Windows\\secret", Result::kNotFound, ""},
      {u"\\Windows\\Readme.txt\\x", Result::kNotFound, ""},
      {u"\\Nope\\file", Result::kNotFound, ""},
      {u"/etc/passwd", Result::kNotFound, ""},
      {std::u16string(u"\\Windows\\a\0b", 12), Result::kInvalid, ""},
      {u"\\Windows\\a*b", Result::kInvalid, ""},
      {u"C:\\Windows", Result::kInvalid, ""},
      {u"\\Windows\\" + std::u16string(256, u'x'), Result::kTooLong, ""},
      {u"\\Windows\\" + std::u16string(86, u'가'), Result::kTooLong, ""},  // 258 bytes of UTF-8
      {std::u16string(5000, u'\\'), Result::kTooLong, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(ResolveHandsetPath(c.path, &host), c.result) << Narrow(c.path);
    if (c.result == Result::kOk) {
      // Passes only if resolution used the names' case on disk, not the case that was asked for.
      EXPECT_EQ(host, handset_.fs() + c.host) << Narrow(c.path);
    }
  }
}

// Converts the code-page bytes to UTF-16 and checks that the folder is created and then found
// under its UTF-8 name, with a trailing "/" ignored.
TEST_F(HandsetPathTest, KoreanFolderIsUtf8OnDisk) {
  const std::string cp949 = "\xB1\xE2\xBE\xEF\x20\xC0\xE5\xC4\xA1\x20\xC4\xAB\xB5\xE5";
  std::u16string name;
  ASSERT_EQ(MultiByteToUtf16(cp949, &name), Result::kOk);
  ASSERT_EQ(CreateHandsetFolder(u"\\" + name), Result::kOk);
  EXPECT_TRUE(fs::is_directory(handset_.fs() + "/기억 장치 카드"));
  EXPECT_TRUE(HandsetFolderExists(name + u"/"));
  // The code page's trail bytes include ASCII letters: the bytes must never be folded.
  EXPECT_FALSE(HandsetFolderExists(u"\\기억 장치 카드X"));
}

// Every operation is tried through the two links, in several case spellings, and none of them may
// read, write, move or create anything outside fs/.
TEST_F(HandsetPathTest, SymbolicLinksNeverLeadOutside) {
  std::unique_ptr<HandsetFile> file;
  EXPECT_EQ(OpenHandsetFile(u"\\Windows\\secret", FileMode::kRead, &file), Result::kNotFound);
  EXPECT_EQ(OpenHandsetFile(u"\\Windows\\SECRET", FileMode::kUpdate, &file), Result::kNotFound);
  EXPECT_EQ(OpenHandsetFile(u"\\Windows\\secret", FileMode::kCreate, &file), Result::kAccessDenied);
  EXPECT_EQ(OpenHandsetFile(u"\\Windows\\secret", FileMode::kAppend, &file), Result::kAccessDenied);
  EXPECT_EQ(OpenHandsetFile(u"\\Windows\\out\\canary.txt", FileMode::kCreate, &file),
            Result::kNotFound);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(DeleteHandsetFile(u"\\Windows\\secret"), Result::kNotFound);
  EXPECT_EQ(DeleteHandsetFile(u"\\Windows\\out\\canary.txt"), Result::kNotFound);
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\secret", u"\\Windows\\moved"), Result::kNotFound);
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\Readme.TXT", u"\\Windows\\secret"),
            Result::kAccessDenied);
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\Readme.TXT", u"\\Windows\\out\\stolen"),
            Result::kNotFound);
  EXPECT_EQ(ReplaceHandsetFile(u"\\Windows\\Readme.TXT", u"\\Windows\\secret"),
            Result::kAccessDenied);
  EXPECT_EQ(ReplaceHandsetFile(u"\\Windows\\secret", u"\\Windows\\x"), Result::kNotFound);
  EXPECT_EQ(CreateHandsetFolder(u"\\Windows\\out\\made"), Result::kNotFound);
  EXPECT_EQ(CreateHandsetFolder(u"\\Windows\\secret"), Result::kAccessDenied);
  std::vector<HandsetEntry> entries;
  EXPECT_EQ(ListHandsetFolder(u"\\Windows\\out", u"*", &entries), Result::kNotFound);
  EXPECT_FALSE(HandsetFileExists(u"\\Windows\\secret"));
  EXPECT_FALSE(HandsetFolderExists(u"\\Windows\\out"));
  StorageFigures figures;
  EXPECT_EQ(StorageFiguresOf(u"\\Windows\\out", &figures), Result::kNotFound);

  // After all the calls, the canary still holds its text, the link itself is still there, and
  // nothing was made at the root.
  EXPECT_EQ(ReadAll(canary_), "canary");
  EXPECT_TRUE(fs::is_symlink(handset_.fs() + "/Windows/secret"));
  EXPECT_FALSE(fs::exists(handset_.root() + "/made"));
  EXPECT_FALSE(fs::exists(handset_.root() + "/stolen"));
}

// "storage card" matches the existing folder regardless of case, while the new file keeps
// "NewSong.DCF" exactly as given and no second folder appears.
TEST_F(HandsetPathTest, CreatesWithTheCaseGiven) {
  std::unique_ptr<HandsetFile> file;
  ASSERT_EQ(OpenHandsetFile(u"\\storage card\\NewSong.DCF", FileMode::kCreate, &file), Result::kOk);
  file.reset();
  EXPECT_TRUE(fs::is_regular_file(handset_.fs() + "/Storage Card/NewSong.DCF"));
  EXPECT_FALSE(fs::exists(handset_.fs() + "/storage card"));
}

}  // namespace
}  // namespace platform
