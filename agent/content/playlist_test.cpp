/*
 * Tests the playlist functions on a temporary handset: forming a line, appending music entries,
 * removing one file's lines through a rewrite file, rebuilding from music sniffed in the internal
 * and card folders, and filtered reads. The fixture resets the model index to 0 before and after
 * each test, so a card folder resolved in one test never carries into the next.
 */
#include "agent/content/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/content/handset_model.h"
#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first so a file can land where the temporary handset has no folder yet.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps each line with its "\n", drops any unterminated tail, and sorts, so rebuilt lists compare
// without regard to order: "b\na\nc" gives {"a\n", "b\n"}.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(text.substr(start, lf + 1 - start));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A line reads "<category:storage:0:0:0:title>name", where the title is the file name less its
// last extension.
const std::string kSongLine0 = "<MULTIMEDIA/MOD:0:0:0:0:song>song.dcf\n";
const std::string kSongLine1 = "<MULTIMEDIA/MOD:1:0:0:0:song>song.dcf\n";
const std::string kSongbirdLine = "<MULTIMEDIA/MOD:0:0:0:0:songbird>songbird.dcf\n";
// Same category, storage and title as kSongLine0 but another file name, so removing song.dcf must
// keep it.
const std::string kMlfLine = "<MULTIMEDIA/MOD:0:0:0:0:song>song.mlf\n";

class PlaylistFile : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
    SetHandsetModelIndex(0);
  }
  void TearDown() override { SetHandsetModelIndex(0); }

  fs::path Playlist() const { return fs::path(handset_.fs()) / "Windows/playlist.lst"; }
  // The rewrite file a removal writes beside the playlist; each removal test expects it gone
  // afterwards.
  fs::path Rewrite() const { return fs::path(handset_.fs()) / "Windows/playlist.lst_"; }
  fs::path Internal() const { return fs::path(handset_.fs()) / "My Documents/Tavio"; }
  // The card music folder of model index 8 (HX-710): the registry's "Folder" and "\tavio".
  fs::path Card() const { return fs::path(handset_.fs()) / "Storage Card/tavio"; }

  testsupport::TempHandset handset_;
};

// An MLF entry returns 0 yet writes nothing, entries append in call order, and with the Windows
// folder gone the append returns -1 rather than creating the folder.
TEST_F(PlaylistFile, LinesOfMusicOnly) {
  EXPECT_EQ(PlaylistLine(1, "Storage Card\\tavio/song.dcf"), kSongLine1);
  EXPECT_EQ(PlaylistLine(0, "\\x/a.b.dcf"), "<MULTIMEDIA/MOD:0:0:0:0:a.b>a.b.dcf\n");
  EXPECT_EQ(PlaylistLine(0, "\\x/noext"), "<MULTIMEDIA/MOD:0:0:0:0:noext>noext\n");

  EXPECT_EQ(AddPlaylistEntry("MULTIMEDIA/MLF", 0, "\\x/song.mlf"), 0);
  EXPECT_FALSE(fs::exists(Playlist())) << "only music is listed";
  EXPECT_EQ(AddPlaylistEntry("MULTIMEDIA/MOD", 0, "\\My Documents\\Tavio/song.dcf"), 0);
  EXPECT_EQ(AddPlaylistEntry("MULTIMEDIA/MOD", 1, "Storage Card\\tavio/song.dcf"), 0);
  EXPECT_EQ(ReadFile(Playlist()), kSongLine0 + kSongLine1);

  fs::remove_all(fs::path(handset_.fs()) / "Windows");
  EXPECT_EQ(AddPlaylistEntry("MULTIMEDIA/MOD", 0, "\\x/song.dcf"), -1);
}

// A line goes only when category, storage and file name all match, or the title for a line without
// a ">name" part; "song" as the start of "songbird" does not match.
TEST_F(PlaylistFile, RemovesTheLinesOfOneFileOnly) {
  struct Case {
    const char* what;
    std::string before;
    int storage;
    const char* path;
    std::string after;
  } cases[] = {
      {"same title on two storages", kSongLine0 + kSongLine1, 1, "Storage Card\\tavio/song.dcf",
       kSongLine0},
      {"a title that is a prefix of another", kSongbirdLine + kSongLine0 + kSongbirdLine, 0,
       "\\t/song.dcf", kSongbirdLine + kSongbirdLine},
      {"the companion's line is another file", kSongLine0 + kMlfLine, 0, "\\t/song.dcf", kMlfLine},
      {"a line without a name part goes by its title",
       "<MULTIMEDIA/MOD:0:0:0:0:song\n" + kSongbirdLine, 0, "\\t/song.dcf", kSongbirdLine},
      {"other categories stay", "<MULTIMEDIA/LYR:0:0:0:0:song>song.dcf\n", 0, "\\t/song.dcf",
       "<MULTIMEDIA/LYR:0:0:0:0:song>song.dcf\n"},
      {"nothing to remove", kSongbirdLine, 0, "\\t/other.dcf", kSongbirdLine},
      {"the last line", kSongLine0, 0, "\\t/song.dcf", ""},
  };
  for (const Case& c : cases) {
    WriteFile(Playlist(), c.before);
    EXPECT_EQ(RemovePlaylistEntries("MULTIMEDIA/MOD", c.storage, c.path), 0) << c.what;
    EXPECT_EQ(ReadFile(Playlist()), c.after) << c.what;
    EXPECT_FALSE(fs::exists(Rewrite())) << c.what;
  }
}

TEST_F(PlaylistFile, RemovalWithoutPlaylistChangesNothing) {
  EXPECT_EQ(RemovePlaylistEntries("MULTIMEDIA/MOD", 0, "\\t/song.dcf"), -2);
  EXPECT_FALSE(fs::exists(Playlist()));
  EXPECT_FALSE(fs::exists(Rewrite()));
}

TEST_F(PlaylistFile, RemovalThatCannotWriteItsRewriteKeepsThePlaylist) {
  WriteFile(Playlist(), kSongLine0 + kSongbirdLine);
  fs::create_directory(Rewrite());  // the rewrite cannot be created as a file
  EXPECT_EQ(RemovePlaylistEntries("MULTIMEDIA/MOD", 0, "\\t/song.dcf"), -2);
  EXPECT_EQ(ReadFile(Playlist()), kSongLine0 + kSongbirdLine);
}

TEST_F(PlaylistFile, RebuildKeepsOnlyFilesThatSniffAsMusic) {
  // Index 8 lets the card folder resolve, so the card song joins the list as storage 1.
  SetHandsetModelIndex(8);
  WriteFile(Internal() / "song.dcf", "audio/x-mp3 data....");
  WriteFile(Internal() / "lyric.dcf", "binary/x-lyric......");
  // Its type text ends at byte 21, past the 20 bytes sniffed, so it is left out like the lyric,
  // the companion and the folder; the .mp3 stays, since only the sniffed type counts.
  WriteFile(Internal() / "late.dcf", "0123456789audio/x-mp3");
  WriteFile(Internal() / "song.mlf", "companion");
  WriteFile(Internal() / "odd name.mp3", "audio/x-mp3");
  fs::create_directories(Internal() / "folder.dcf");
  WriteFile(Card() / "song.dcf", "audio/x-mp3");
  WriteFile(Playlist(), "<uploaded by the PC>\n");

  size_t size = RebuildPlaylist();
  std::string text = ReadFile(Playlist());
  // The size returned is one more than the file's byte count.
  EXPECT_EQ(size, text.size() + 1);
  EXPECT_EQ(SortedLines(text), SortedLines(kSongLine0 + kSongLine1 +
                                           "<MULTIMEDIA/MOD:0:0:0:0:odd name>odd name.mp3\n"));
  // Every storage-0 line precedes every storage-1 line: the last "MOD:0:" lies before the first
  // "MOD:1:".
  EXPECT_LT(text.rfind("MOD:0:"), text.find("MOD:1:")) << "storage 0 comes first";
  EXPECT_FALSE(fs::exists(Rewrite()));
}

TEST_F(PlaylistFile, RebuildSkipsTheCardBeforeTheModelIsKnown) {
  WriteFile(Card() / "song.dcf", "audio/x-mp3");
  WriteFile(Internal() / "song.dcf", "audio/x-mp3");
  RebuildPlaylist();
  EXPECT_EQ(ReadFile(Playlist()), kSongLine0);
}

TEST_F(PlaylistFile, RebuildWithoutMusicLeavesNoPlaylist) {
  WriteFile(Playlist(), kSongLine0);
  WriteFile(Internal() / "notes.dcf", "plain text");
  // With no music the old playlist is deleted and the size is 1, the empty text plus one.
  EXPECT_EQ(RebuildPlaylist(), 1u);
  EXPECT_FALSE(fs::exists(Playlist()));
  EXPECT_FALSE(fs::exists(Rewrite()));
}

// Patterns are "*.ext", each closed by ";"; results keep playlist order whatever the pattern
// order, and a repeated pattern never repeats a line.
TEST_F(PlaylistFile, FiltersByPatterns) {
  const std::string jpeg = "<MULTIMEDIA/MOD:0:0:0:0:pic>pic.jpeg\n";
  const std::string all = kSongLine0 + kMlfLine + jpeg + kSongbirdLine;
  WriteFile(Playlist(), all);
  struct Case {
    const char* patterns;
    std::string lines;
  } cases[] = {
      {"", all},
      {"*.*;", all},
      {"*.mlf;*.*;", all},
      {"*.dcf;*.mlf;", kSongLine0 + kMlfLine + kSongbirdLine},
      {"*.dcf;*.dcf;", kSongLine0 + kSongbirdLine},
      {"*.jpeg;", jpeg},
      {"*.mlf;*.jpeg;", kMlfLine + jpeg},
      {"*.mp3;", ""},
      {"*.mlf", ""},  // a pattern counts only with its ";"
      {"*;;", ""},    // empty patterns name nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadPlaylistFiltered(c.patterns, 4096), c.lines) << "patterns " << c.patterns;
  }
  // A capacity equal to both lines' bytes still returns only the first, so a line is kept only
  // while the total stays below the capacity.
  EXPECT_EQ(ReadPlaylistFiltered("", kSongLine0.size() + kMlfLine.size()), kSongLine0)
      << "only whole lines within the capacity";
}

TEST_F(PlaylistFile, FilterWithoutPlaylistIsEmpty) { EXPECT_EQ(ReadPlaylistFiltered("", 100), ""); }

}  // namespace
}  // namespace agent
