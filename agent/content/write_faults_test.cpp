// What the content commands do when the storage stops taking bytes part-way (a full card, a
// failing disk): the file layer is made to cut writes short, in process on a temporary handset.
// Nothing here can be provoked through a real session on a healthy host disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/content/content_move.h"
#include "agent/content/file_access.h"
#include "agent/content/handset_model.h"
#include "agent/content/playlist.h"
#include "agent/content/transfer_state.h"
#include "agent/content/upload_begin.h"
#include "agent/content/upload_piece.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/layouts.h"
#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 2654435761u) >> 13);
  return bytes;
}

class WriteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
    SetHandsetModelIndex(8);
    CloseAndClearTransfer();
  }
  void TearDown() override {
    SetWriteRoomForTesting(-1);
    CloseAndClearTransfer();
  }
  fs::path Music() const { return fs::path(handset_.fs()) / "My Documents/Tavio"; }
  fs::path Card() const { return fs::path(handset_.fs()) / "Storage Card/tavio"; }
  fs::path Playlist() const { return fs::path(handset_.fs()) / "Windows/playlist.lst"; }

  testsupport::TempHandset handset_;
};

TEST_F(WriteFaults, UploadPieceNotWrittenEndsTheUpload) {
  std::vector<uint8_t> begin(wire::kContentBeginSize, 0);
  std::memcpy(begin.data(), "A12345.dcf", 10);
  std::memcpy(begin.data() + wire::kUploadCategoryOffset, "MULTIMEDIA/MOD", 14);
  wire::WriteU32(begin, wire::kUploadSizeOffset, 3000);
  ASSERT_EQ(BeginContentUpload({{}, begin}), -1);
  ASSERT_TRUE(Transfer().file);

  const std::string content = Pattern(3000);
  const std::vector<uint8_t> piece(content.begin(), content.begin() + 2000);
  SetWriteRoomForTesting(1500);
  // The PC is told the piece did not arrive, and the transfer is over: the next piece has no
  // upload to go to, so it cannot land at the wrong offset.
  EXPECT_EQ(WriteUploadPiece({{}, piece}), kStatusOverrun);
  EXPECT_FALSE(Transfer().file);
  SetWriteRoomForTesting(-1);
  EXPECT_EQ(WriteUploadPiece({{}, piece}), kStatusNoUpload);
  // What did reach the file is a prefix of the piece, for a resumed upload to continue.
  const std::string stored = ReadFile(Music() / "A12345.dcf");
  EXPECT_LE(stored.size(), 1500u);
  EXPECT_EQ(stored, content.substr(0, stored.size()));
}

TEST_F(WriteFaults, MoveCutShortKeepsTheSourceAndResumes) {
  const std::string content = Pattern(100000);
  fs::create_directories(Music());
  fs::create_directories(Card());
  std::ofstream(Music() / "A12345.dcf", std::ios::binary) << content;
  const ContentDescriptor source{0, "MULTIMEDIA/MOD", "A12345.dcf"};
  const ContentDescriptor destination{1, "MULTIMEDIA/MOD", "A12345.dcf"};

  SetWriteRoomForTesting(40000);
  EXPECT_EQ(MoveContentFile(source, destination), -2);
  EXPECT_EQ(ReadFile(Music() / "A12345.dcf"), content) << "the source must stay whole";

  SetWriteRoomForTesting(-1);
  EXPECT_EQ(MoveContentFile(source, destination), -1);
  EXPECT_FALSE(fs::exists(Music() / "A12345.dcf"));
  EXPECT_EQ(ReadFile(Card() / "A12345.dcf"), content);
}

TEST_F(WriteFaults, PlaylistRewriteCutShortLeavesThePlaylistAsItWas) {
  fs::create_directories(Music());
  for (const char* name : {"A11111.dcf", "A22222.dcf", "A33333.dcf"}) {
    std::ofstream(Music() / name, std::ios::binary) << '\001' << '\013' << '\001' << "audio/x-mp3"
                                                    << std::string(100, 'x');
  }
  ASSERT_GT(RebuildPlaylist(), 1u);
  const std::string before = ReadFile(Playlist());
  ASSERT_NE(before.find("A22222.dcf"), std::string::npos);

  struct Case {
    const char* what;
    int64_t room;
  } cases[] = {{"nothing written", 0}, {"part of a line written", 30}};
  for (const Case& c : cases) {
    SetWriteRoomForTesting(c.room);
    EXPECT_EQ(RemovePlaylistEntries("MULTIMEDIA/MOD", 0, "\\My Documents\\Tavio/A22222.dcf"), -2)
        << c.what;
    RebuildPlaylist();
    SetWriteRoomForTesting(-1);
    EXPECT_EQ(ReadFile(Playlist()), before) << c.what;
    EXPECT_FALSE(fs::exists(fs::path(handset_.fs()) / "Windows/playlist.lst_")) << c.what;
  }
}

}  // namespace
}  // namespace agent
