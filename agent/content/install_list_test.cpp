/*
 * Tests the install list on a temporary handset: how new content is routed between the install
 * list and the playlist, the ".mob" line check, and which commits delete the list. Before each
 * test the fixture points the platform at the temporary root and reloads the device, so both lists
 * land under handset_.fs().
 */
#include "agent/content/install_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

// Reads a host file whole in binary, so line feeds compare byte for byte. A missing file reads as
// an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string kGameLine = "<application/x-wipi-app:0:0:0:0:/Store/Apps/Game>game.mob\n";

class InstallList : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
  }
  fs::path List() const { return fs::path(handset_.fs()) / "installfiles.tmp"; }
  fs::path Playlist() const { return fs::path(handset_.fs()) / "Windows/playlist.lst"; }

  testsupport::TempHandset handset_;
};

TEST_F(InstallList, NewContentGoesToItsList) {
  // The two application types reach the install list in call order. "MULTIMEDIA/MOD" reaches the
  // playlist with the title "song", taken after the last "/". "MULTIMEDIA/MLF" and
  // "application/x-wipi-APP", which differs in case, are neither type, so they add nothing
  // anywhere.
  RegisterNewContent("application/x-wipi-app", 0, "/Store/Apps/Game/game.mob");
  RegisterNewContent("application/x-gnex-sgs", 1, "Apps/b.sgs");
  RegisterNewContent("MULTIMEDIA/MOD", 0, "\\My Documents\\Tavio/song.dcf");
  RegisterNewContent("MULTIMEDIA/MLF", 0, "\\My Documents\\Tavio/song.mlf");
  RegisterNewContent("application/x-wipi-APP", 0, "\\x/not-an-app.dcf");
  EXPECT_EQ(ReadFile(List()), kGameLine + "<application/x-gnex-sgs:1:0:0:0:Apps>b.sgs\n");
  EXPECT_EQ(ReadFile(Playlist()), "<MULTIMEDIA/MOD:0:0:0:0:song>song.dcf\n");

  // The list already holds two lines at this point, so reading it as empty shows that creation
  // truncates it.
  ASSERT_TRUE(StartNewInstallList());
  EXPECT_EQ(ReadFile(List()), "");
}

TEST(InstallListText, MobLinesMustHoldTheirFields) {
  struct Case {
    const char* what;
    std::string text;
    bool well_formed;
  } cases[] = {
      {"a whole line", kGameLine, true},
      {"no .mob line is examined", "garbage\n", true},
      {"a .mob line without its >", "<application/x-wipi-app:0:0:0:0:/Store game.mob\n", false},
      {"a .mob line without its <", "application/x-wipi-app:0:0:0:0:/Store>game.mob\n", false},
      {"four fields before the >", "<application/x-wipi-app:0:0:0>game.mob\n", false},
      {"a colon after the > does not count", "<a:0:0:0>game.mob:\n", false},
      {"text after the last line feed is not examined", kGameLine + "game.mob", true},
      {".MOB is another name", "<a>game.MOB\n", true},
  };
  // Each case name is streamed with a failing expectation, so the report shows which text broke.
  for (const Case& c : cases) {
    EXPECT_EQ(IsInstallListWellFormed(c.text), c.well_formed) << c.what;
  }
}

TEST_F(InstallList, CommitDeletesOnlyAWellFormedList) {
  struct Case {
    const char* what;
    std::optional<std::string> list;
    int32_t status;
    bool kept;
  } cases[] = {
      {"well formed", kGameLine, -1, false},
      {"no .mob file named", "<text/plain:0:0:0:0:/x>readme.txt\n", -1, false},
      {"a .mob line without its >", "<application/x-wipi-app:0:0:0:0:/Store game.mob\n", -2, true},
      {"empty", "", -2, true},
      {"missing", std::nullopt, -2, false},
  };
  for (const Case& c : cases) {
    // Removing the list first makes every case start clean. The next line writes a list only when
    // the case gives one.
    fs::remove(List());
    if (c.list) std::ofstream(List(), std::ios::binary) << *c.list;
    EXPECT_EQ(CommitInstallList(Request{}), c.status) << c.what;
    EXPECT_EQ(fs::exists(List()), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace agent
