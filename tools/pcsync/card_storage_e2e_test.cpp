// The storage card through the pcsync program, each command in a session of its own as a person
// runs them: the handset learns its model (and with it the card's folders) only from the
// identity query, so every session must ask it before it touches content.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/temp_handset.h"
#include "tools/pcsync/pcsync_run_test_util.h"

namespace pcsync {
namespace {

namespace fs = std::filesystem;
using test::PcsyncRun;
using test::ReadWholeFile;
using test::RunPcsync;

// The handset plays a file whose first 20 bytes name the music type.
std::string Music(size_t size, int seed) {
  // The literal is split so that the hex escape does not absorb the following 'a', which is a hex
  // digit.
  std::string bytes =
      "\x01\x0b\x01"
      "audio/x-mp3";
  while (bytes.size() < size) bytes += static_cast<char>((bytes.size() * 131 + seed) >> 3);
  // Sizes below the header's length cut the header too.
  bytes.resize(size);
  return bytes;
}

class CardStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local files live inside the temporary handset's root, so they go away with it.
    local_ = fs::path(handset_.root()) / "pc";
    fs::create_directories(local_ / "music");
  }

  // The card's folder on the emulated file system, where --storage 1 writes.
  fs::path Card(const std::string& name) const {
    return fs::path(handset_.fs()) / "Storage Card/tavio" / name;
  }
  // Internal storage, where a command without --storage writes.
  fs::path Internal(const std::string& name) const {
    return fs::path(handset_.fs()) / "My Documents/Tavio" / name;
  }
  std::string WriteLocal(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((local_ / relative).parent_path());
    std::ofstream(local_ / relative, std::ios::binary) << bytes;
    return (local_ / relative).string();
  }

  // The playlist's lines naming `storage`.
  static std::vector<std::string> LinesOf(const std::string& text, char storage) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      // rfind at position 0 is a starts-with test on "<MULTIMEDIA/MOD:" + storage + ":".
      if (line.rfind(std::string("<MULTIMEDIA/MOD:") + storage + ":", 0) == 0) {
        lines.push_back(line);
      }
      // A last line without a newline has already been taken whole by substr.
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }

  testsupport::TempHandset handset_;
  fs::path local_;
};

TEST_F(CardStorage, EachFileCommandWorksOnTheCardInItsOwnSession) {
  const std::string song = Music(70000, 1);
  const std::string path = WriteLocal("song.dcf", song);

  PcsyncRun put = RunPcsync(handset_, {"put", "--storage", "1", path});
  ASSERT_EQ(put.code, 0) << put.out << put.err;
  EXPECT_EQ(ReadWholeFile(Card("song.dcf")), song);
  // --storage 1 puts the file on the card only.
  EXPECT_FALSE(fs::exists(Internal("song.dcf")));

  PcsyncRun stat = RunPcsync(handset_, {"--json", "stat", "--storage", "1", "song.dcf"});
  ASSERT_EQ(stat.code, 0) << stat.out << stat.err;
  EXPECT_EQ(stat.json["bytes"], song.size()) << stat.out;
  EXPECT_EQ(stat.json["storage"], 1) << stat.out;

  const std::string copy = (local_ / "copy.dcf").string();
  // A full handset path in backslash form needs no --storage.
  PcsyncRun get = RunPcsync(handset_, {"get", "\\Storage Card\\tavio\\song.dcf", "-o", copy});
  ASSERT_EQ(get.code, 0) << get.out << get.err;
  EXPECT_EQ(ReadWholeFile(copy), song);

  // From the internal storage onto the card.
  const std::string other = Music(5000, 2);
  ASSERT_EQ(RunPcsync(handset_, {"put", WriteLocal("other.dcf", other)}).code, 0);
  ASSERT_TRUE(fs::exists(Internal("other.dcf")));
  PcsyncRun mv = RunPcsync(handset_, {"mv", "other.dcf", "--to-storage", "1"});
  ASSERT_EQ(mv.code, 0) << mv.out << mv.err;
  EXPECT_EQ(ReadWholeFile(Card("other.dcf")), other);
  EXPECT_FALSE(fs::exists(Internal("other.dcf")));

  PcsyncRun playlist = RunPcsync(handset_, {"playlist"});
  ASSERT_EQ(playlist.code, 0) << playlist.out << playlist.err;
  // Both song.dcf and other.dcf now have card lines.
  EXPECT_EQ(LinesOf(playlist.out, '1').size(), 2u) << playlist.out;

  PcsyncRun rm = RunPcsync(handset_, {"rm", "--storage", "1", "song.dcf"});
  // rm must remove only the named file from the card.
  ASSERT_EQ(rm.code, 0) << rm.out << rm.err;
  EXPECT_FALSE(fs::exists(Card("song.dcf")));
  EXPECT_TRUE(fs::exists(Card("other.dcf")));
}

TEST_F(CardStorage, SyncOntoTheCardAndItsTracksStayAcrossANoOpSync) {
  WriteLocal("music/one.dcf", Music(40000, 3));
  WriteLocal("music/two.dcf", Music(300, 4));
  WriteLocal("music/two.mlf", "companion");
  const std::string folder = (local_ / "music").string();

  PcsyncRun first = RunPcsync(handset_, {"--json", "sync", folder, "--storage", "1"});
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  // Three files: two tracks and the .mlf companion.
  EXPECT_EQ(first.json["files_sent"], 3) << first.out;
  EXPECT_TRUE(first.json["errors"].empty()) << first.out;
  for (const char* name : {"one.dcf", "two.dcf", "two.mlf"}) {
    EXPECT_EQ(ReadWholeFile(Card(name)), ReadWholeFile(local_ / "music" / name)) << name;
  }
  // The JSON result reports the handset's free space.
  EXPECT_GT(first.json["free_bytes"].get<uint64_t>(), 0u) << first.out;

  // Music of the internal storage beside it, then a sync of it that has nothing to do: the
  // playlist the handset rebuilds still lists the card's tracks.
  fs::path internal_folder = local_ / "internal";
  fs::create_directories(internal_folder);
  std::ofstream(internal_folder / "three.dcf", std::ios::binary) << Music(500, 5);
  // The first sync sends three.dcf, so the next one has nothing to plan.
  ASSERT_EQ(RunPcsync(handset_, {"sync", internal_folder.string()}).code, 0);
  PcsyncRun noop = RunPcsync(handset_, {"--json", "sync", internal_folder.string()});
  ASSERT_EQ(noop.code, 0) << noop.out << noop.err;
  EXPECT_TRUE(noop.json["plan"]["steps"].empty()) << noop.out;
  std::vector<std::string> card_files;
  // The card's tracks must stay in the playlist that the no-op sync reports.
  for (const auto& line : noop.json["playlist"]) {
    if (line.value("storage", -1) == 1) card_files.push_back(line.value("file", ""));
  }
  std::sort(card_files.begin(), card_files.end());
  // Only the .dcf tracks are listed; the .mlf companion is not.
  EXPECT_EQ(card_files, (std::vector<std::string>{"one.dcf", "two.dcf"})) << noop.out;
  // The same two card lines must also be in the handset's own playlist file.
  EXPECT_EQ(LinesOf(ReadWholeFile(fs::path(handset_.fs()) / "Windows/playlist.lst"), '1').size(),
            2u);

  PcsyncRun again = RunPcsync(handset_, {"--json", "sync", folder, "--storage", "1"});
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(again.json["files_sent"], 0) << again.out;
  // All three card files count as up to date, so nothing is sent.
  EXPECT_EQ(again.json["plan"]["up_to_date"].size(), 3u) << again.out;

  // --delete on the card removes what the folder dropped there, and only there.
  fs::remove(local_ / "music/two.dcf");
  fs::remove(local_ / "music/two.mlf");
  PcsyncRun deleted = RunPcsync(handset_, {"--json", "sync", folder, "--storage", "1", "--delete"});
  ASSERT_EQ(deleted.code, 0) << deleted.out << deleted.err;
  // One deletion is counted, yet both two.dcf and its two.mlf companion go.
  EXPECT_EQ(deleted.json["files_deleted"], 1) << deleted.out;
  EXPECT_FALSE(fs::exists(Card("two.dcf")));
  EXPECT_FALSE(fs::exists(Card("two.mlf")));
  EXPECT_TRUE(fs::exists(Card("one.dcf")));
  // --delete with --storage 1 leaves the internal three.dcf alone.
  EXPECT_TRUE(fs::exists(Internal("three.dcf")));
}

}  // namespace
}  // namespace pcsync
