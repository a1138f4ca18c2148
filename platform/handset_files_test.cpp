/*
 * Tests the handset file calls against a temporary handset built by TempHandset, checking both
 * each returned Result and what std::filesystem then sees on the host. Before each test the
 * fixture points the platform at that handset and reloads the device, and Host turns a path under
 * fs/ into its host path. ReadAll and WriteAll set up and verify host files without going through
 * the calls under test. StorageFiguresTest reuses the fixture with configured storage sizes.
 */
#include "platform/handset_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, because the iterator starts at its end.
std::string ReadAll(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& host_path, const std::string& text) {
  // The temporary stream truncates the file and closes at the end of the statement, so the bytes
  // are on disk before the next call.
  std::ofstream(host_path, std::ios::binary) << text;
}

class HandsetFilesTest : public ::testing::Test {
 protected:
  // Plain tests use default options; StorageFiguresTest passes configured sizes.
  explicit HandsetFilesTest(const testsupport::HandsetOptions& options = {}) : handset_(options) {}
  // The root is set before the reload so that the device settings come from this handset.
  void SetUp() override {
    SetHandsetRoot(handset_.root());
    ReloadDevice();
  }
  // relative starts with "/" and is appended to the fs/ folder as is.
  std::string Host(const std::string& relative) { return handset_.fs() + relative; }

  testsupport::TempHandset handset_;
};

// A failed open must create nothing. "\\windows" finds the folder "Windows" regardless of case,
// and the root itself is a folder for every mode. Creating in a missing folder fails without
// making it.
TEST_F(HandsetFilesTest, OpenModes) {
  std::unique_ptr<HandsetFile> file;
  EXPECT_EQ(OpenHandsetFile(u"\\Windows\\missing.txt", FileMode::kRead, &file), Result::kNotFound);
  EXPECT_EQ(OpenHandsetFile(u"\\Windows\\missing.txt", FileMode::kUpdate, &file),
            Result::kNotFound);
  EXPECT_FALSE(fs::exists(Host("/Windows/missing.txt")));
  EXPECT_EQ(OpenHandsetFile(u"\\Windows", FileMode::kRead, &file), Result::kIsDirectory);
  EXPECT_EQ(OpenHandsetFile(u"\\windows", FileMode::kCreate, &file), Result::kIsDirectory);
  EXPECT_EQ(OpenHandsetFile(u"\\", FileMode::kAppend, &file), Result::kIsDirectory);
  EXPECT_EQ(OpenHandsetFile(u"\\NoFolder\\new.txt", FileMode::kCreate, &file), Result::kNotFound);
  EXPECT_FALSE(fs::exists(Host("/NoFolder")));

  ASSERT_EQ(OpenHandsetFile(u"\\Windows\\log.txt", FileMode::kAppend, &file), Result::kOk);
  EXPECT_EQ(file->Write("one\n", 4), 4u);
  file.reset();
  // The upper-case path reaches the same file, so both writes land in log.txt and no LOG.TXT
  // appears.
  ASSERT_EQ(OpenHandsetFile(u"\\WINDOWS\\LOG.TXT", FileMode::kAppend, &file), Result::kOk);
  EXPECT_EQ(file->Write("two\n", 4), 4u);
  file.reset();
  EXPECT_EQ(ReadAll(Host("/Windows/log.txt")), "one\ntwo\n");
  EXPECT_FALSE(fs::exists(Host("/Windows/LOG.TXT")));

  // kCreate empties the existing file, so its size is 0.
  ASSERT_EQ(OpenHandsetFile(u"\\Windows\\log.txt", FileMode::kCreate, &file), Result::kOk);
  EXPECT_EQ(file->Size(), 0);
  file.reset();
  EXPECT_EQ(ReadAll(Host("/Windows/log.txt")), "");
}

// Trace: reading 3 bytes gives "012" and leaves the position at 3. "AB" overwrites offsets 3 and
// 4, and the next read gives "56". Seeking to 9 and writing "XYZ" extends 10 bytes to 12, giving
// "012AB5678XYZ".
TEST_F(HandsetFilesTest, UpdateMixesReadsWritesAndSeeks) {
  WriteAll(Host("/Windows/data.bin"), "0123456789");
  std::unique_ptr<HandsetFile> file;
  ASSERT_EQ(OpenHandsetFile(u"\\Windows\\data.bin", FileMode::kUpdate, &file), Result::kOk);
  char buffer[16] = {};
  Result result = Result::kIoError;
  EXPECT_EQ(file->Read(buffer, 3, &result), 3u);
  EXPECT_EQ(result, Result::kOk);
  EXPECT_EQ(std::string(buffer, 3), "012");
  // Writing right after reading continues at the current position.
  EXPECT_EQ(file->Write("AB", 2, &result), 2u);
  EXPECT_EQ(file->Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "56");
  EXPECT_EQ(file->Size(), 10);
  EXPECT_EQ(file->Seek(-1, SeekOrigin::kEnd), 9);
  EXPECT_EQ(file->Write("XYZ", 3), 3u);
  EXPECT_EQ(file->Size(), 12);
  // A negative position fails and returns -1.
  EXPECT_EQ(file->Seek(-1, SeekOrigin::kStart), -1);
  EXPECT_EQ(file->Seek(0, SeekOrigin::kStart), 0);
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 12u);
  // Reading at the end gives 0 with kOk, not an error.
  EXPECT_EQ(file->Read(buffer, sizeof buffer, &result), 0u);
  EXPECT_EQ(result, Result::kOk);
  EXPECT_EQ(file->Flush(), Result::kOk);
  file.reset();
  EXPECT_EQ(ReadAll(Host("/Windows/data.bin")), "012AB5678XYZ");

  ASSERT_EQ(OpenHandsetFile(u"\\Windows\\data.bin", FileMode::kRead, &file), Result::kOk);
  // A read-only file refuses writes: 0 bytes and a failing result.
  EXPECT_EQ(file->Write("no", 2, &result), 0u);
  EXPECT_NE(result, Result::kOk);
}

TEST_F(HandsetFilesTest, DeleteRenameReplace) {
  WriteAll(Host("/Windows/a.txt"), "a");
  WriteAll(Host("/Windows/b.txt"), "b");
  EXPECT_EQ(DeleteHandsetFile(u"\\Windows\\nothing.txt"), Result::kNotFound);
  EXPECT_EQ(DeleteHandsetFile(u"\\Windows"), Result::kIsDirectory);
  EXPECT_EQ(DeleteHandsetFile(u"\\"), Result::kIsDirectory);

  // "B.TXT" resolves to the existing b.txt, a different entry, so the rename is refused and b.txt
  // keeps its bytes.
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\a.txt", u"\\Windows\\B.TXT"), Result::kExists);
  EXPECT_EQ(ReadAll(Host("/Windows/b.txt")), "b");
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\a.txt", u"\\Windows"), Result::kExists);
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\none.txt", u"\\Windows\\c.txt"), Result::kNotFound);
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\a.txt", u"\\None\\c.txt"), Result::kNotFound);
  EXPECT_EQ(RenameHandsetPath(u"\\", u"\\x"), Result::kAccessDenied);
  EXPECT_EQ(RenameHandsetPath(u"\\Windows\\a.txt", u"\\Storage Card\\c.txt"), Result::kOk);
  EXPECT_EQ(ReadAll(Host("/Storage Card/c.txt")), "a");
  // A change of case alone renames the entry in place instead of reporting kExists.
  EXPECT_EQ(RenameHandsetPath(u"\\Storage Card\\c.txt", u"\\Storage Card\\C.txt"), Result::kOk);
  EXPECT_TRUE(fs::exists(Host("/Storage Card/C.txt")));
  EXPECT_FALSE(fs::exists(Host("/Storage Card/c.txt")));
  // Moving a folder into itself fails in the rename.
  EXPECT_EQ(RenameHandsetPath(u"\\Windows", u"\\Windows\\Inner"), Result::kInvalid);

  // The replacement moves across folders, takes the target's place under its on-disk name b.txt
  // and leaves its old path empty.
  EXPECT_EQ(ReplaceHandsetFile(u"\\Storage Card\\C.txt", u"\\windows\\B.txt"), Result::kOk);
  EXPECT_EQ(ReadAll(Host("/Windows/b.txt")), "a");
  EXPECT_FALSE(fs::exists(Host("/Storage Card/C.txt")));
  EXPECT_EQ(ReplaceHandsetFile(u"\\Windows\\b.txt", u"\\Windows\\fresh.txt"), Result::kOk);
  EXPECT_EQ(ReadAll(Host("/Windows/fresh.txt")), "a");
  // A folder cannot be replaced by a file, and a missing replacement is kNotFound.
  EXPECT_EQ(ReplaceHandsetFile(u"\\Windows\\fresh.txt", u"\\Storage Card"), Result::kIsDirectory);
  EXPECT_EQ(ReplaceHandsetFile(u"\\Windows\\gone.txt", u"\\Windows\\fresh.txt"), Result::kNotFound);
  EXPECT_EQ(DeleteHandsetFile(u"\\WINDOWS\\FRESH.TXT"), Result::kOk);
  EXPECT_FALSE(fs::exists(Host("/Windows/fresh.txt")));
}

TEST_F(HandsetFilesTest, CreateOneFolder) {
  EXPECT_EQ(CreateHandsetFolder(u"\\Windows\\Ring"), Result::kOk);
  EXPECT_TRUE(fs::is_directory(Host("/Windows/Ring")));
  EXPECT_EQ(CreateHandsetFolder(u"\\WINDOWS\\RING"), Result::kExists);
  EXPECT_EQ(CreateHandsetFolder(u"\\Deep\\Er"), Result::kNotFound);
  EXPECT_FALSE(fs::exists(Host("/Deep")));
  // The root already exists as a folder.
  EXPECT_EQ(CreateHandsetFolder(u"\\"), Result::kExists);
  // Forward slashes and a path without a leading separator resolve from the root as well.
  EXPECT_TRUE(HandsetFolderExists(u"windows/ring"));
  EXPECT_FALSE(HandsetFileExists(u"windows/ring"));
}

TEST_F(HandsetFilesTest, ListsWithWildcards) {
  fs::create_directory(Host("/Storage Card/List"));
  // Every file holds 5 bytes, the size checked for "*.dcf" below.
  for (const char* name : {"song.dcf", "Song2.DCF", "notes", "a.b.mlf", ".hidden"}) {
    WriteAll(Host("/Storage Card/List/") + name, "12345");
  }
  fs::create_directory(Host("/Storage Card/List/MOD"));
  // The link is named to match "*.dcf" but never appears in any listing.
  fs::create_symlink(handset_.root() + "/device.ini", Host("/Storage Card/List/link.dcf"));
  struct Case {
    std::u16string pattern;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"*", {u".hidden", u"MOD", u"Song2.DCF", u"a.b.mlf", u"notes", u"song.dcf"}},
      {u"*.*", {u".hidden", u"MOD", u"Song2.DCF", u"a.b.mlf", u"notes", u"song.dcf"}},
      {u"*.dcf", {u"Song2.DCF", u"song.dcf"}},
      {u"SONG?.dcf", {u"Song2.DCF"}},
      {u"song?.dcf", {u"Song2.DCF"}},
      {u"s*g.*", {u"song.dcf"}},
      {u"notes.*", {u"notes"}},
      {u"*.mlf", {u"a.b.mlf"}},
      {u"?", {}},
      {u"mod", {u"MOD"}},
  };
  for (const Case& c : cases) {
    std::vector<HandsetEntry> entries;
    ASSERT_EQ(ListHandsetFolder(u"\\Storage Card\\List", c.pattern, &entries), Result::kOk);
    std::vector<std::u16string> names;
    for (const HandsetEntry& e : entries) names.push_back(e.name);
    std::string pattern;
    Utf16ToUtf8(c.pattern, &pattern);
    EXPECT_EQ(names, c.names) << "pattern " << pattern;
  }
  std::vector<HandsetEntry> entries;
  ASSERT_EQ(ListHandsetFolder(u"\\storage card\\list", u"*.dcf", &entries), Result::kOk);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_FALSE(entries[0].is_folder);
  EXPECT_EQ(ListHandsetFolder(u"\\Storage Card\\List\\song.dcf", u"*", &entries),
            Result::kNotDirectory);
  EXPECT_EQ(ListHandsetFolder(u"\\Nothing", u"*", &entries), Result::kNotFound);
}

TEST_F(HandsetFilesTest, FileHeadsOfAFolderByName) {
  // b.dcf is longer than the 11 bytes asked for, A.DCF is shorter, and empty.dcf has no bytes. The
  // folder, the link and c.txt must all be left out.
  fs::create_directory(Host("/Storage Card/Heads"));
  WriteAll(Host("/Storage Card/Heads/b.dcf"), "audio/x-mp3 and more");
  WriteAll(Host("/Storage Card/Heads/A.DCF"), "short");
  WriteAll(Host("/Storage Card/Heads/empty.dcf"), "");
  WriteAll(Host("/Storage Card/Heads/c.txt"), "not asked for");
  fs::create_directory(Host("/Storage Card/Heads/folder.dcf"));
  fs::create_symlink(handset_.root() + "/device.ini", Host("/Storage Card/Heads/link.dcf"));
  std::vector<HandsetFileHead> heads;
  ASSERT_EQ(ReadHandsetFileHeads(u"\\storage card\\HEADS", u"*.dcf", 11, &heads), Result::kOk);
  ASSERT_EQ(heads.size(), 3u);  // no folder, no link, no other extension; in name order
  EXPECT_EQ(heads[0].name, u"A.DCF");
  EXPECT_EQ(heads[0].head, "short");
  EXPECT_EQ(heads[1].name, u"b.dcf");
  // Eleven bytes cut "audio/x-mp3 and more" right after "mp3".
  EXPECT_EQ(heads[1].head, "audio/x-mp3");
  EXPECT_EQ(heads[2].name, u"empty.dcf");
  EXPECT_EQ(heads[2].head, "");
  EXPECT_EQ(ReadHandsetFileHeads(u"\\Storage Card\\Heads\\b.dcf", u"*", 4, &heads),
            Result::kNotDirectory);
  // ".." would leave fs/ and is refused.
  EXPECT_EQ(ReadHandsetFileHeads(u"\\..", u"*", 4, &heads), Result::kAccessDenied);
}

TEST_F(HandsetFilesTest, ReadLineStopsAtTheLineOrTheBuffer) {
  // 29 bytes: "one\n" (4), "twelve chars\n" (13), "\n" (1), "nul\0in\n" (7) and "last" (4). The
  // explicit length keeps the embedded zero byte.
  WriteAll(Host("/Windows/lines.txt"), std::string("one\ntwelve chars\n\nnul\0in\nlast", 29));
  std::unique_ptr<HandsetFile> file;
  ASSERT_EQ(OpenHandsetFile(u"\\Windows\\lines.txt", FileMode::kRead, &file), Result::kOk);
  // Eight bytes hold at most 7 bytes of a line plus the terminator, which splits "twelve chars\n"
  // into "twelve " and "chars\n".
  char line[8];
  std::vector<std::string> got;
  for (size_t n = file->ReadLine(line, sizeof line); n > 0; n = file->ReadLine(line, sizeof line)) {
    EXPECT_EQ(line[n], '\0');
    got.emplace_back(line, n);
  }
  const std::vector<std::string> expected = {"one\n", "twelve ", "chars\n", "\n",
                                             std::string("nul\0in\n", 7), "last"};
  EXPECT_EQ(got, expected);
  // A buffer of size 1 has no room for a byte and its terminator, so ReadLine returns 0.
  EXPECT_EQ(file->ReadLine(line, 1), 0u);
}

TEST(HandsetPattern, Matches) {
  EXPECT_TRUE(MatchesHandsetPattern(u"abc", u"*.*"));
  EXPECT_TRUE(MatchesHandsetPattern(u"", u"*"));
  EXPECT_TRUE(MatchesHandsetPattern(u"aXbXc", u"a*b*c"));
  EXPECT_FALSE(MatchesHandsetPattern(u"aXbXd", u"a*b*c"));
  // "?" stands for exactly one UTF-16 unit, so "노?" takes "노래". "ab" fails "a?b" because "?"
  // cannot match nothing.
  EXPECT_TRUE(MatchesHandsetPattern(u"노래.DCF", u"노?.dcf"));
  EXPECT_FALSE(MatchesHandsetPattern(u"ab", u"a?b"));
  EXPECT_TRUE(MatchesHandsetPattern(u"ÉTÉ.mp3", u"été*"));
}

class StorageFiguresTest : public HandsetFilesTest {
 protected:
  // Sizes are given as strings: a large internal storage and a 4096-byte card.
  static testsupport::HandsetOptions Small() {
    testsupport::HandsetOptions options;
    options.internal_bytes = "100000000";  // room for whatever a new handset holds
    options.card_bytes = "4096";
    return options;
  }
  StorageFiguresTest() : HandsetFilesTest(Small()) {}
};

TEST_F(StorageFiguresTest, ConfiguredSizesLessWhatIsStored) {
  // A new handset may already hold files of its own (its programs, for one).
  StorageFigures card_before, internal_before;
  ASSERT_EQ(StorageFiguresOf(u"\\Storage Card", &card_before), Result::kOk);
  ASSERT_EQ(StorageFiguresOf(u"\\Windows", &internal_before), Result::kOk);
  ASSERT_GE(card_before.free_bytes, 3500u);
  ASSERT_GE(internal_before.free_bytes, 4000u);

  fs::create_directories(Host("/Storage Card/MOD/lyr"));
  WriteAll(Host("/Storage Card/song.dcf"), std::string(1000, 'x'));
  WriteAll(Host("/Storage Card/MOD/lyr/l.dcf"), std::string(96, 'x'));
  WriteAll(Host("/My Documents/Tavio/a.dcf"), std::string(3000, 'x'));
  WriteAll(Host("/Windows/b"), std::string(500, 'x'));
  // A link to a big file outside fs/ is not stored on the handset.
  WriteAll(handset_.root() + "/big", std::string(20000, 'x'));
  fs::create_symlink(handset_.root() + "/big", Host("/Windows/big"));
  fs::create_directory_symlink(handset_.root(), Host("/Windows/rootlink"));

  StorageFigures figures;
  ASSERT_EQ(StorageFiguresOf(u"\\Storage Card\\MOD", &figures), Result::kOk);
  EXPECT_EQ(figures.total_bytes, 4096u);
  // The card gains 1000 + 96 = 1096 bytes, nested folders included.
  EXPECT_EQ(figures.free_bytes, card_before.free_bytes - 1096);
  ASSERT_EQ(StorageFiguresOf(u"storage card", &figures), Result::kOk);
  EXPECT_EQ(figures.free_bytes, card_before.free_bytes - 1096);
  ASSERT_EQ(StorageFiguresOf(u"\\My Documents\\Tavio", &figures), Result::kOk);
  EXPECT_EQ(figures.total_bytes, 100000000u);
  // The internal storage gains 3000 + 500 = 3500 bytes. The linked big file and the linked root
  // are not counted, and the root folder reports the same internal figures.
  EXPECT_EQ(figures.free_bytes, internal_before.free_bytes - 3500);
  ASSERT_EQ(StorageFiguresOf(u"\\", &figures), Result::kOk);
  EXPECT_EQ(figures.free_bytes, internal_before.free_bytes - 3500);

  WriteAll(Host("/Storage Card/more.dcf"), std::string(5000, 'x'));
  ASSERT_EQ(StorageFiguresOf(u"\\Storage Card", &figures), Result::kOk);
  // 1096 + 5000 stored bytes exceed the 4096 total, so free is clamped to 0.
  EXPECT_EQ(figures.free_bytes, 0u) << "an overfull storage has no room, not a wrapped figure";

  EXPECT_EQ(StorageFiguresOf(u"\\Storage Card\\song.dcf", &figures), Result::kNotDirectory);
  EXPECT_EQ(StorageFiguresOf(u"\\Storage Card\\Missing", &figures), Result::kNotFound);
}

TEST_F(HandsetFilesTest, AutoStorageReportsTheHostDisk) {
  StorageFigures figures;
  ASSERT_EQ(StorageFiguresOf(u"\\Storage Card", &figures), Result::kOk);
  EXPECT_GT(figures.total_bytes, 0u);
  EXPECT_LE(figures.free_bytes, figures.total_bytes);
  fs::space_info space = fs::space(handset_.fs());
  EXPECT_EQ(figures.total_bytes, space.capacity);
  // The free blocks, also those kept for the superuser.
  EXPECT_GE(figures.free_bytes + (1u << 24), space.free);
}

}  // namespace
}  // namespace platform
