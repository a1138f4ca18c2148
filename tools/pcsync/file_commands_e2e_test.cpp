// File management and file queries against the real DeviceAgent on a temporary handset, through
// the PC client library: what the PC sends, what lands on the handset, and the exact frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/file_download.h"
#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/sync_client.h"
#include "tools/pcsync/upload_resume.h"

namespace pcsync {
namespace {

namespace fs = std::filesystem;

// Deterministic filler that changes every few bytes, so a truncated, shifted or misordered copy
// never compares equal. seed allows different contents.
std::string Pattern(size_t size, int seed = 1) {
  std::string bytes(size, '\0');
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 131 + seed) >> 3);
  return bytes;
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a fresh handset and agent. Host maps a handset path onto the host directory
// behind it, so tests can set up files and check them directly.
class FileCommandsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    agent_ = testsupport::StartDeviceAgent(handset_, &error);
    ASSERT_TRUE(agent_) << error;
    ASSERT_TRUE(client_.Connect(handset_.address())) << client_.error();
    ASSERT_TRUE(client_.Greet()) << client_.error();
    // The identity query teaches the agent its model, which the card folders depend on.
    ASSERT_TRUE(client_.Call(0x201));
  }
  void TearDown() override {
    // No Close and no exit-code check here: the goodbye ends the session, and waiting gives the
    // agent time to exit before the handset is removed.
    client_.Goodbye();
    if (agent_) agent_->WaitForExit(std::chrono::seconds(5));
  }

  fs::path Host(const std::string& handset_path) const {
    return fs::path(handset_.fs()) / handset_path;
  }
  void Put(const std::string& handset_path, const std::string& content) const {
    fs::create_directories(Host(handset_path).parent_path());
    std::ofstream(Host(handset_path), std::ios::binary) << content;
  }

  // A payload that did not fit fails the test, and an empty request is sent instead so the loop
  // goes on. A failed call returns 0, which no case expects.
  int16_t Status(uint16_t command, const std::optional<std::vector<uint8_t>>& payload) {
    EXPECT_TRUE(payload) << "request does not fit";
    auto reply = client_.Call(command, payload.value_or(std::vector<uint8_t>{}));
    EXPECT_TRUE(reply) << client_.error();
    return reply ? reply->status : 0;
  }

  // Exactly `count` reply bytes, as framed on the wire.
  std::vector<uint8_t> RawReply(uint16_t command, const std::vector<uint8_t>& payload,
                                size_t count) {
    // Bypasses Call's framing, so a test can read exactly `count` bytes of the wire frame, header
    // and trailer included.
    EXPECT_TRUE(client_.SendRaw(BuildRequest(command, payload)));
    return client_.ReadExactly(count).value_or(std::vector<uint8_t>{});
  }

  static constexpr const char* kMusic = "My Documents/Tavio/";
  static constexpr const char* kCardMusic = "Storage Card/tavio/";

  testsupport::TempHandset handset_;
  std::unique_ptr<testsupport::AgentProcess> agent_;
  SyncClient client_;
};

TEST_F(FileCommandsEndToEnd, DeleteTakesCompanionsAndPlaylistLines) {
  const std::string card = kCardMusic;
  // The lyric companion's name differs from the content name ("Alr345" for "A12345").
  for (const char* name : {"A12345.dcf", "A12345.mlf", "lyr/Alr345.dcf"}) {
    Put(card + name, "x");
  }
  Put(std::string(kMusic) + "song.mlf", "m");
  const std::string other_line = "<MULTIMEDIA/MOD:0:0:0:0:A12345>A12345.dcf\n";
  Put("Windows/playlist.lst", "<MULTIMEDIA/MOD:1:0:0:0:A12345>A12345.dcf\n" + other_line);

  // Deleting on storage 1 removes the content, its .mlf and its lyric, and removes only the
  // playlist line whose second field is 1.
  EXPECT_EQ(Status(wire::kCommandDelete, DescriptorPayload({1, "MULTIMEDIA/MOD", "A12345.dcf"})),
            -1);
  for (const char* name : {"A12345.dcf", "A12345.mlf", "lyr/Alr345.dcf"}) {
    EXPECT_FALSE(fs::exists(Host(card + name))) << name;
  }
  EXPECT_EQ(ReadHostFile(Host("Windows/playlist.lst")), other_line) << "storage 0's line stays";

  // Deleting a lone .mlf on storage 0 leaves the playlist line that names A12345 on storage 0.
  EXPECT_EQ(Status(wire::kCommandDelete, DescriptorPayload({0, "MULTIMEDIA/MLF", "song.mlf"})), -1);
  EXPECT_FALSE(fs::exists(Host(std::string(kMusic) + "song.mlf")));
  EXPECT_EQ(ReadHostFile(Host("Windows/playlist.lst")), other_line);

  // -2 for a file that is not there, and -12 for a name without an extension.
  EXPECT_EQ(Status(wire::kCommandDelete, DescriptorPayload({0, "MULTIMEDIA/MOD", "gone.dcf"})), -2);
  EXPECT_EQ(Status(wire::kCommandDelete, DescriptorPayload({0, "MULTIMEDIA/MOD", "noext"})), -12);
}

TEST_F(FileCommandsEndToEnd, MoveResumesAndCarriesTheLyric) {
  const std::string content = Pattern(10000);
  const std::string source = std::string(kMusic) + "B12345.dcf";
  const std::string destination = std::string(kCardMusic) + "B12345.dcf";
  Put(source, content);
  Put(std::string(kMusic) + "lyr/Blr345.dcf", "lyric");
  // The destination already holds the first 4096 bytes, so the move has a partial copy to resume
  // from.
  Put(destination, content.substr(0, 4096));

  // Only the source resolves ("MULTIMEDIA/MLF" takes no dcf): nothing changes.
  EXPECT_EQ(Status(wire::kCommandMove, MovePayload({0, "MULTIMEDIA/MOD", "B12345.dcf"},
                                                   {1, "MULTIMEDIA/MLF", "B12345.dcf"})),
            -12);
  EXPECT_EQ(ReadHostFile(Host(source)), content);
  EXPECT_EQ(fs::file_size(Host(destination)), 4096u);

  // After the move, the source is gone and the card holds the full content. The lyric moves with
  // it, and the playlist gains a line for storage 1.
  EXPECT_EQ(Status(wire::kCommandMove, MovePayload({0, "MULTIMEDIA/MOD", "B12345.dcf"},
                                                   {1, "MULTIMEDIA/MOD", "B12345.dcf"})),
            -1);
  EXPECT_FALSE(fs::exists(Host(source)));
  EXPECT_EQ(ReadHostFile(Host(destination)), content);
  EXPECT_EQ(ReadHostFile(Host(std::string(kCardMusic) + "lyr/Blr345.dcf")), "lyric");
  EXPECT_FALSE(fs::exists(Host(std::string(kMusic) + "lyr/Blr345.dcf")));
  EXPECT_EQ(ReadHostFile(Host("Windows/playlist.lst")),
            "<MULTIMEDIA/MOD:1:0:0:0:B12345>B12345.dcf\n");
}

TEST_F(FileCommandsEndToEnd, MapDataDeleteDeciphersThePath) {
  struct Case {
    std::string_view mime;
    std::string path;  // as enciphered; the file is always Map/tile.map
    int16_t status;
    bool deleted;
  } cases[] = {
      {"application/octet-stream", "/Map/tile.map", -1, false},
      {wire::kMapDataMimeType, "Map/tile.map", -12, false},
      {wire::kMapDataMimeType, "/Map/../../device.ini", -2, false},
      {wire::kMapDataMimeType, "/Map/tile.map", -1, true},
  };
  Put("Map/tile.map", "map");
  for (const Case& c : cases) {
    EXPECT_EQ(Status(wire::kCommandDeleteMapData, MapDataDeletePayload(c.path, c.mime)), c.status)
        << c.mime << " " << c.path;
    EXPECT_EQ(fs::exists(Host("Map/tile.map")), !c.deleted) << c.mime << " " << c.path;
  }
  // device.ini sits at the handset root, above the tree that Host maps, and the traversal case
  // must not have reached it.
  EXPECT_TRUE(fs::exists(fs::path(handset_.root()) / "device.ini"));
}

TEST_F(FileCommandsEndToEnd, WholeFileReadsBackThroughReadBack) {
  const std::string content = Pattern(60000);
  Put("Data/big.bin", content);
  Put("Data/empty.bin", "");
  const auto path = TextPayload("\\Data\\big.bin");

  // An empty file answers success with an empty payload.
  auto empty = client_.Call(wire::kCommandReadFile, TextPayload("\\Data\\empty.bin"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, -1);
  EXPECT_TRUE(empty->payload.empty());

  // First reply: length 60000 (60 EA), 40950 bytes carried.
  auto first = RawReply(wire::kCommandReadFile, path, 40960);
  ASSERT_EQ(first.size(), 40960u);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 8),
            (std::vector<uint8_t>{0x16, 0x00, 0x12, 0x60, 0xEA, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(std::string(first.begin() + 8, first.end() - 2), content.substr(0, 40950));

  std::vector<uint8_t> range(8);
  // The range is two little-endian u32s: the end first, then the start.
  const auto ask = [&](uint32_t end, uint32_t start) {
    for (int k = 0; k < 4; ++k) {
      range[k] = static_cast<uint8_t>(end >> (8 * k));
      range[4 + k] = static_cast<uint8_t>(start >> (8 * k));
    }
    return range;
  };
  // Exactly 40950 bytes: a full frame whose length reads 40958 (FE 9F); the result stays.
  auto full = RawReply(0x701, ask(40950, 0), 40960);
  ASSERT_EQ(full.size(), 40960u);
  EXPECT_EQ(full[3], 0xFE);
  EXPECT_EQ(full[4], 0x9F);
  EXPECT_EQ(std::string(full.begin() + 8, full.end() - 2), content.substr(0, 40950));

  // The rest is 60000 - 40950 = 19050 bytes, framed as 8 + 19050 + 2 = 19060.
  auto rest = RawReply(0x701, ask(60000, 40950), 8 + 19050 + 2);
  ASSERT_EQ(rest.size(), 19060u);
  EXPECT_EQ(rest[3] | rest[4] << 8, 19050);
  EXPECT_EQ(std::string(rest.begin() + 8, rest.end() - 2), content.substr(40950));

  auto after = client_.Call(0x701, ask(60000, 40950));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, -2) << "the last piece released the result";

  // The high-level download has to produce the same 60000 bytes by going through the same replies.
  Download download;
  ASSERT_TRUE(DownloadFile(client_, "\\Data\\big.bin", &download)) << download.error;
  EXPECT_EQ(download.status, -1);
  EXPECT_EQ(std::string(download.data.begin(), download.data.end()), content);
}

TEST_F(FileCommandsEndToEnd, SizeQueries) {
  Put("Data/a.txt", Pattern(10));
  Put("Data/sub/b.txt", Pattern(5));
  fs::create_directories(Host("Data/sub/.hidden"));
  Put("Data/sub/.hidden/c.txt", Pattern(7));
  Put("Empty/one.txt", "");
  Put("Empty/two.txt", "");
  // 15 = 10 + 5: the folder size counts sub but not .hidden's 7 bytes. A missing file and an empty
  // file both answer -20, and only the body (-8 or 0) tells them apart, as ReportSize relies on.
  struct Case {
    uint16_t command;
    std::string text;
    int16_t status;
    std::vector<uint8_t> body;
  } cases[] = {
      {wire::kCommandFolderSize, "\\Data\\*.*", -1, {15, 0, 0, 0}},
      {wire::kCommandFolderSize, "\\Empty\\*.*", -12, {0, 0, 0, 0}},
      {wire::kCommandFolderSize, "", -12, {}},
      {wire::kCommandFileSize, "\\Data\\a.txt", -1, {10, 0, 0, 0}},
      {wire::kCommandFileSize, "\\Data\\missing.txt", -20, {0xF8, 0xFF, 0xFF, 0xFF}},
      {wire::kCommandFileSize, "\\Empty\\one.txt", -20, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto reply = client_.Call(c.command, TextPayload(c.text));
    ASSERT_TRUE(reply) << c.text;
    EXPECT_EQ(reply->status, c.status) << c.text;
    EXPECT_EQ(reply->payload, c.body) << c.text;
  }
}

TEST_F(FileCommandsEndToEnd, ContentIdsAndFileInformation) {
  auto ids = client_.Call(wire::kCommandContentIds, TextPayload("application/x-wipi-jar"));
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->status, -1);
  // 516 = 4 + 8 × 64, a count of 8 followed by eight records.
  ASSERT_EQ(ids->payload.size(), 516u);
  EXPECT_EQ(std::string(ids->payload.begin(), ids->payload.begin() + 22),
            std::string("\x08\0\0\0CONTENT/A00000000C", 22));
  EXPECT_EQ(ReadContentIds(ids->payload).value_or(std::vector<std::string>{}).size(), 8u);
  EXPECT_EQ(Status(wire::kCommandContentIds, TextPayload("audio/x-mp3")), -12);

  Put(std::string(kCardMusic) + "C12345.dcf", Pattern(4000));
  auto info = client_.Call(wire::kCommandFileInfo,
                           DescriptorPayload({1, "MULTIMEDIA/MOD", "C12345.dcf"}).value());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, -1);
  const auto record = ReadFileInfo(info->payload);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "C12345.dcf");
  EXPECT_EQ(record->size, 4000);
  EXPECT_EQ(record->storage_index, 1);
  // The same name looked up on storage 0 answers -2, because the file was put only on the card.
  EXPECT_EQ(Status(wire::kCommandFileInfo, DescriptorPayload({0, "MULTIMEDIA/MOD", "C12345.dcf"})),
            -2);
}

TEST_F(FileCommandsEndToEnd, ResumedUploadSendsOnlyTheRest) {
  // 11 MIME characters plus 9 zeros make a 20-byte prefix, so the file is 50020 bytes.
  const std::string content = "audio/x-mp3" + std::string(9, '\0') + Pattern(50000);
  const fs::path local = fs::path(handset_.root()) / "R12345.dcf";
  std::ofstream(local, std::ios::binary) << content;
  const ContentRef file{0, "MULTIMEDIA/MOD", "R12345.dcf"};
  EXPECT_EQ(BytesOnHandset(client_, file), 0u) << "not there yet";
  Put(std::string(kMusic) + "R12345.dcf", content.substr(0, 4096));
  // The partial copy on the handset is 4096 bytes, so a resumed upload should begin there.
  ASSERT_EQ(BytesOnHandset(client_, file), 4096u);

  UploadBegin begin;
  begin.name = file.name;
  begin.category = file.category;
  begin.resume = true;
  const UploadOutcome outcome = UploadFile(client_, local.string(), begin, false, 4096, nullptr);
  EXPECT_EQ(outcome.result, UploadResult::kDone) << outcome.message;
  // Only 50020 - 4096 = 45924 bytes travel, yet the handset ends up with the whole file.
  EXPECT_EQ(outcome.sent, content.size() - 4096);
  EXPECT_EQ(ReadHostFile(Host(std::string(kMusic) + "R12345.dcf")), content);
}

}  // namespace
}  // namespace pcsync
