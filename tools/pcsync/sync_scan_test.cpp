/*
 * Tests ScanMusicFolder and AssignHandsetNames on a temporary folder: each test writes files
 * through the fixture, scans them into a LocalMusic and compares one Listing string of found and
 * skipped files, so the scan must succeed before handset names are assigned.
 */
#include "tools/pcsync/sync_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/temp_folder.h"

namespace pcsync {
namespace {

namespace fs = std::filesystem;

class MusicFolder : public ::testing::Test {
 protected:

  // Creates missing parent folders first, so a nested path such as "lyr/alr.dcf" takes one call.
  void Write(const std::string& relative, const std::string& bytes) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << bytes;
  }

  // Declared before dir_ because members initialise in declaration order and dir_ reads
  // folder_.path().
  testsupport::TempFolder folder_{"sync_scan"};
  const fs::path dir_ = folder_.path();
};

// Builds one "kind:relative:size " entry per found file in scan order, then one "skipped:relative
// " per skipped file, so a single comparison checks kinds, order, sizes and skips together.
std::string Listing(const LocalMusic& music) {
  std::string text;
  for (const LocalFile& f : music.files) {
    text += std::string(ContentKindName(f.kind)) + ":" + f.relative + ":" + std::to_string(f.size) +
            " ";
  }
  for (const SkippedFile& s : music.skipped) text += "skipped:" + s.relative + " ";
  return text;
}

TEST_F(MusicFolder, FindsMusicCompanionsAndLyrics) {
  // Split after the escapes because a hex escape swallows following hex digits such as 'a'; 14 is
  // the 3 escape bytes plus 11 text characters, and "body" makes the 18 bytes expected below.
  Write("b.dcf", std::string("\x01\x0b\x01"
                             "audio/x-mp3",
                             14) +
                     "body");
  Write("a.mlf", "mlf");
  Write("c.DCF", "upper");
  Write("words.dcf", std::string("\x01\x0e\x01"
                                 "binary/x-lyric",
                                 17));
  Write("lyr/alr.dcf", "lyric");
  Write("lyr/notes.mlf", "not music");
  Write("cover.jpg", "picture");
  Write("album/d.dcf", "subfolders are not synced");
  LocalMusic music;
  std::string error;
  ASSERT_TRUE(ScanMusicFolder(dir_.string(), &music, &error)) << error;
  EXPECT_EQ(Listing(music),
            "companion:a.mlf:3 music:b.dcf:18 music:c.DCF:5 lyric:lyr/alr.dcf:5 "
            "lyric:words.dcf:17 ");
  EXPECT_EQ(music.files[0].path, (dir_ / "a.mlf").string());
}

TEST_F(MusicFolder, MissingFolderIsAnErrorNamingIt) {
  LocalMusic music;
  std::string error;
  EXPECT_FALSE(ScanMusicFolder((dir_ / "nope").string(), &music, &error));
  EXPECT_NE(error.find("nope"), std::string::npos) << error;
}

TEST_F(MusicFolder, NamesTheHandsetCannotHoldAreSkippedWithAReason) {
  Write("caf\xC3\xA9.dcf", "x");
  Write("노래.dcf", "x");
  Write("Song.dcf", "x");
  Write("song.dcf", "x");
  Write("lyr/song.dcf", "x");  // the lyric folder is another folder
  Write(std::string(30, 'l') + ".dcf", "x");
  LocalMusic music;
  std::string error;
  ASSERT_TRUE(ScanMusicFolder(dir_.string(), &music, &error)) << error;
  // Song.dcf and song.dcf clash, and song.dcf is skipped with a reason naming Song.dcf; with 20
  // passed here, the 34-character name of l's is skipped too.
  AssignHandsetNames(&music, 20);
  EXPECT_EQ(Listing(music),
            "music:Song.dcf:1 lyric:lyr/song.dcf:1 music:노래.dcf:1 skipped:caf\xC3\xA9.dcf "
            "skipped:" +
                std::string(30, 'l') + ".dcf skipped:song.dcf ");
  EXPECT_EQ(music.files[2].handset_name, "\xB3\xEB\xB7\xA1.dcf");
  for (const SkippedFile& s : music.skipped) EXPECT_FALSE(s.reason.empty()) << s.relative;
  EXPECT_NE(music.skipped[2].reason.find("Song.dcf"), std::string::npos);
}

}  // namespace
}  // namespace pcsync
