// The content file commands where a careless reading of the rules would lose data or reach
// outside the handset: run in-process on a temporary handset with real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/content/content_delete.h"
#include "agent/content/content_move.h"
#include "agent/content/file_queries.h"
#include "agent/content/handset_model.h"
#include "agent/content/map_data_delete.h"
#include "agent/protocol/wire/map_data_cipher.h"
#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders first, so any handset path can be seeded.
void WriteFile(const fs::path& path, size_t size, char fill = 'm') {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A request with a default first member and only the given payload, which is all these commands
// read.
Request PayloadRequest(const std::vector<uint8_t>& payload) { return {{}, payload}; }

// The trailing zero byte is where FieldText stops reading the path.
std::vector<uint8_t> TextPayload(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

class ContentFileGuards : public ::testing::Test {
 protected:
  // Points the platform layer at this test's temporary handset, reloads the device so it is read
  // from there, and selects model index 8 before each test.
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
    SetHandsetModelIndex(8);
  }
  // The host folder that the tests expect MULTIMEDIA/MOD on storage 0 to resolve to.
  fs::path Music() const { return fs::path(handset_.fs()) / "My Documents/Tavio"; }

  testsupport::TempHandset handset_;
};

TEST_F(ContentFileGuards, MoveOntoItselfKeepsTheFile) {
  WriteFile(Music() / "A12345.dcf", 5000);
  // "MULTIMEDIA/LIVEBELL" lives in the music folder too, and names match without regard to case.
  const ContentDescriptor source{0, "MULTIMEDIA/MOD", "A12345.dcf"};
  for (const ContentDescriptor& destination :
       {source, ContentDescriptor{0, "MULTIMEDIA/LIVEBELL", "a12345.DCF"}}) {
    // Both destinations reach the same host file, so the move returns -1 without copying. The
    // unchanged 5000 bytes show the file was neither appended to itself nor deleted.
    EXPECT_EQ(MoveContentFile(source, destination), -1) << destination.category;
    EXPECT_EQ(fs::file_size(Music() / "A12345.dcf"), 5000u) << destination.category;
  }
}

TEST_F(ContentFileGuards, NamesThatLeaveTheContentFolderAreRefused) {
  WriteFile(fs::path(handset_.fs()) / "My Documents/keep.dcf", 10);
  // Each name fails IsPlainContentName, so both calls return -12 before any path is built. The
  // move's storage-1 destination is never resolved.
  for (const char* name : {"../keep.dcf", "..\\keep.dcf", "..", "sub/x.dcf"}) {
    EXPECT_EQ(DeleteContentFile({0, "MULTIMEDIA/MOD", name}), -12) << name;
    EXPECT_EQ(MoveContentFile({0, "MULTIMEDIA/MOD", name}, {1, "MULTIMEDIA/MOD", "x.dcf"}), -12)
        << name;
  }
  EXPECT_TRUE(fs::exists(fs::path(handset_.fs()) / "My Documents/keep.dcf"));
}

TEST_F(ContentFileGuards, CopyResumesAndNeverLosesTheSource) {
  std::string content(10000, '\0');
  // Multiplying by 7 gives varied bytes, so a copy resumed at the wrong offset would not compare
  // equal.
  for (size_t k = 0; k < content.size(); ++k) content[k] = static_cast<char>(k * 7);
  struct Case {
    const char* what;
    long already_there;  // -1: no destination
    bool copied;
    size_t final_size;
  } cases[] = {
      {"fresh destination", -1, true, 10000},
      {"first 4096 bytes there", 4096, true, 10000},
      {"longer destination is left", 12000, true, 12000},
  };
  const fs::path source = Music() / "src.dcf";
  const fs::path destination = Music() / "dst.dcf";
  for (const Case& c : cases) {
    // The source is rewritten on every pass because each successful copy deletes it.
    std::ofstream(source, std::ios::binary) << content;
    fs::remove(destination);
    if (c.already_there >= 0) {
      std::string head = content.substr(0, static_cast<size_t>(c.already_there));
      // Beyond the source's 10000 bytes the head is padded with 'z'. In the 12000 case the source
      // is then read from past its end, nothing is appended, and the size check still passes.
      head.resize(static_cast<size_t>(c.already_there), 'z');
      std::ofstream(destination, std::ios::binary) << head;
    }
    // Handset paths are rooted at the handset filesystem, and they mix backslash and slash
    // separators.
    EXPECT_EQ(CopyFileResuming("\\My Documents\\Tavio/src.dcf", "\\My Documents\\Tavio/dst.dcf"),
              c.copied)
        << c.what;
    // All three cases report a copy, so the source is gone after each one.
    EXPECT_FALSE(fs::exists(source)) << c.what;
    EXPECT_EQ(fs::file_size(destination), c.final_size) << c.what;
    if (c.final_size == content.size()) {
      EXPECT_EQ(ReadFile(destination), content) << c.what;
    }
  }
  // A missing source creates nothing at the destination.
  fs::remove(destination);
  // The source is opened first, so a missing source returns false before the destination is opened
  // or created.
  EXPECT_FALSE(CopyFileResuming("\\My Documents\\Tavio/src.dcf", "\\My Documents\\Tavio/dst.dcf"));
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(ContentFileGuards, FolderWalkSkipsSymbolicLinksAndStaysInside) {
  const fs::path data = fs::path(handset_.fs()) / "Data";
  WriteFile(data / "a.txt", 10);
  WriteFile(data / "sub/b.txt", 5);
  WriteFile(fs::path(handset_.root()) / "outside/big.bin", 100000);
  // Adds a folder link leading outside, a link looping back into Data, and a file link to a
  // 100000-byte file. A total of 15, the 10 of a.txt plus the 5 of sub/b.txt, means all three
  // links were skipped.
  fs::create_directory_symlink(fs::path(handset_.root()) / "outside", data / "out");
  fs::create_directory_symlink(data, data / "sub/loop");
  fs::create_symlink(fs::path(handset_.root()) / "outside/big.bin", data / "big.bin");
  int64_t total = 0;
  WalkFolderSize("\\Data\\*.*", &total);
  EXPECT_EQ(total, 15);
  total = 0;
  WalkFolderSize("\\..\\*.*", &total);
  EXPECT_EQ(total, 0) << "the handset's root has no parent";
}

TEST_F(ContentFileGuards, PathsFromThePcStayInsideTheHandset) {
  const std::string outside = "..\\device.ini";
  LongResult result;
  // -20 is the refusal for a path that would leave the handset.
  EXPECT_EQ(ReadWholeFileCommand(PayloadRequest(TextPayload(outside)), &result), -20);
  int32_t size = 0;
  EXPECT_EQ(FileSizeCommand(PayloadRequest(TextPayload("/../registry.reg")), &size), -20);
  // The size output is still set to -8 when the path is refused.
  EXPECT_EQ(size, -8);

  // Builds a map data request by hand: the MIME type at 0, the enciphered path at
  // kMapDataPathOffset, and its length at kMapDataCountOffset.
  std::vector<uint8_t> request(kMapDataRequestSize, 0);
  const std::string mime(kMapDataMimeType);
  std::copy(mime.begin(), mime.end(), request.begin());
  const std::string path = "/../device.ini";
  std::copy(path.begin(), path.end(), request.begin() + kMapDataPathOffset);
  wire::MapDataCipher().Apply(std::span(request).subspan(kMapDataPathOffset, path.size()));
  request[kMapDataCountOffset] = static_cast<uint8_t>(path.size());
  // The command answers -2, and the root-level device.ini is left in place.
  EXPECT_EQ(DeleteMapDataCommand(PayloadRequest(request)), -2);
  EXPECT_TRUE(fs::exists(fs::path(handset_.root()) / "device.ini"));
}

TEST(ReadWholeFile, FileLargerThanFreeMemoryIsRefused) {
  testsupport::HandsetOptions options;
  // With 150000 bytes reported free, the 200000-byte file is refused with -15. The 100000-byte
  // file is read whole, with -1.
  options.memory_available = "150000";
  testsupport::TempHandset handset(options);
  platform::SetHandsetRoot(handset.root());
  platform::ReloadDevice();
  WriteFile(fs::path(handset.fs()) / "Data/big.bin", 200000);
  WriteFile(fs::path(handset.fs()) / "Data/small.bin", 100000);
  LongResult result;
  EXPECT_EQ(ReadWholeFileCommand(PayloadRequest(TextPayload("\\Data\\big.bin")), &result), -15);
  EXPECT_EQ(ReadWholeFileCommand(PayloadRequest(TextPayload("\\Data\\small.bin")), &result), -1);
  EXPECT_EQ(result.size, 100000u);
}

}  // namespace
}  // namespace agent
