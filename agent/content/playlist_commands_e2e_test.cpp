// The playlist and install-list commands end to end: the real DeviceAgent on a temp handset,
// driven through the PC client.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/content/agent_session_for_test.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/upload_requests.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

// The command codes the tests send through the PC client.
constexpr uint16_t kIdentity = 0x201;
constexpr uint16_t kStartPlaylist = 0x401;
constexpr uint16_t kQuery = 0x1001;
constexpr uint16_t kPlaylistPiece = 0x1004;
constexpr uint16_t kBegin = 0x1011;
constexpr uint16_t kPiece = 0x1012;
constexpr uint16_t kCommitInstall = 0x1015;

// Payload bytes exactly as given, with no terminating zero added.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The lines of a 0x1001 answer, sorted (a folder lists in the platform's order).
std::vector<std::string> SortedLines(const pcsync::PlaylistAnswer& answer) {
  std::vector<std::string> lines = answer.lines;
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The nine bytes are a zero line count, "0318" and the final zero. The status call sends no
// payload, so it has no zero byte and gets -2.
TEST(PlaylistQuery, EmptyHandsetAnswersNineBytes) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  std::optional<pcsync::Reply> reply = s.Call(kQuery, pcsync::TextPayload(""));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, -1);
  EXPECT_EQ(reply->payload, (std::vector<uint8_t>{0, 0, 0, 0, '0', '3', '1', '8', 0}));
  EXPECT_EQ(s.Status(kQuery), -2) << "a request without its zero byte";
}

TEST(PlaylistQuery, RebuildsFromTheMusicFoldersAndFilters) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  const std::string music = std::string(kMusicFolder) + "/";
  s.Write(music + "a.dcf", "audio/x-mp3 and data");
  s.Write(music + "b.mlf", "audio/x-mp3");
  // Its first bytes do not sniff as music, so the rebuild gives it no line.
  s.Write(music + "c.dcf", "not music at all");
  s.Write(music + "lyr/d.dcf", "audio/x-mp3");  // a subfolder is not scanned
  s.Write("Storage Card/tavio/e.dcf", "audio/x-mp3");
  // Each query rebuilds the playlist from the folders, so this stale line never appears in an
  // answer.
  s.Write(kPlaylistFile, "<a stale line>\n");
  ASSERT_EQ(s.Status(kIdentity), -1) << "the model (and so the card folder) is known from here";

  const std::string a = "<MULTIMEDIA/MOD:0:0:0:0:a>a.dcf";
  const std::string b = "<MULTIMEDIA/MOD:0:0:0:0:b>b.mlf";
  const std::string e = "<MULTIMEDIA/MOD:1:0:0:0:e>e.dcf";
  struct Case {
    const char* patterns;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {a, b, e}},
      {"*.dcf;*.mlf;", {a, b, e}},
      {"*.mlf;", {b}},
      {"*.jpeg;", {}},
  };
  for (const Case& c : cases) {
    std::optional<pcsync::Reply> reply = s.Call(kQuery, pcsync::TextPayload(c.patterns));
    ASSERT_TRUE(reply);
    std::optional<pcsync::PlaylistAnswer> answer = pcsync::ReadPlaylistAnswer(reply->payload);
    ASSERT_TRUE(answer) << c.patterns;
    EXPECT_EQ(answer->count, c.lines.size()) << c.patterns;
    EXPECT_EQ(answer->version, "0318");
    EXPECT_EQ(SortedLines(*answer), c.lines) << c.patterns;
  }
  s.End();
  std::string playlist = *s.Read(kPlaylistFile);
  // Three lines, each ending with a line feed: the rebuilt playlist holds only a, b and e.
  EXPECT_EQ(playlist.size(), a.size() + b.size() + e.size() + 3);
  EXPECT_TRUE(playlist.ends_with(e + "\n")) << "the card comes last";
  // The rewrite beside the playlist was renamed over it, so none is left.
  EXPECT_FALSE(fs::exists(s.Host(std::string(kPlaylistFile) + "_")));
}

TEST(PlaylistUpload, WritesInPlaceAndEndsAtItsSize) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  // The two pieces below total 10 bytes, the size announced here.
  ASSERT_EQ(s.Status(kStartPlaylist, pcsync::StartPlaylistUploadPayload(10)), -1);
  EXPECT_EQ(s.Status(kPlaylistPiece, Bytes("<line>")), -1);
  EXPECT_EQ(s.Read(kPlaylistFile), "<line>") << "written in place";
  EXPECT_EQ(s.Status(kPlaylistPiece, Bytes("abc\n")), -1);
  EXPECT_EQ(s.Read(kPlaylistFile), "<line>abc\n");
  // No 0x401 before this piece: the playlist is created empty and the piece refused.
  EXPECT_EQ(s.Status(kPlaylistPiece, Bytes("xyz")), -22);
  EXPECT_EQ(s.Read(kPlaylistFile), "");

  // 0x401 ends a content upload; a 0x1004 piece during one goes into its file.
  pcsync::UploadBegin song;
  song.name = "song.dcf";
  song.category = "MULTIMEDIA/MOD";
  song.size = 8;
  ASSERT_EQ(s.Status(kBegin, *pcsync::ContentBeginPayload(song)), -1);
  // This piece goes into the open song file, not the playlist.
  EXPECT_EQ(s.Status(kPlaylistPiece, Bytes("1234")), -1);
  ASSERT_EQ(s.Status(kStartPlaylist, pcsync::StartPlaylistUploadPayload(0)), -1);
  // 0x401 closed and cleared the song's upload, so a content piece now finds no transfer.
  EXPECT_EQ(s.Status(kPiece, Bytes("5678")), -23);
  s.End();
  // The song keeps only the 4 bytes written before 0x401, out of its announced 8.
  EXPECT_EQ(s.Read(std::string(kMusicFolder) + "/song.dcf"), "1234");
}

// The cases of the unit test, sent through the session. The status here is the reply's 16-bit
// status.
TEST(InstallCommit, ChecksTheMobLinesBeforeDeleting) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  struct Case {
    const char* what;
    std::optional<std::string> list;
    int16_t status;
    bool kept;
  } cases[] = {
      {"no list", std::nullopt, -2, false},
      {"an empty list", "", -2, true},
      {"a .mob line without its >", "<application/x-wipi-app:0:0:0:0:/Apps game.mob\n", -2, true},
      {"no .mob file named", "<application/x-wipi-jar:0:0:0:0:/Apps>a.jar\n", -1, false},
      {"well formed", "<application/x-wipi-app:0:0:0:0:/Apps>game.mob\n", -1, false},
  };
  for (const Case& c : cases) {
    // Each case starts with no list on the handset.
    fs::remove(s.Host(kInstallListFile));
    if (c.list) s.Write(kInstallListFile, *c.list);
    EXPECT_EQ(s.Status(kCommitInstall), c.status) << c.what;
    EXPECT_EQ(fs::exists(s.Host(kInstallListFile)), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace agent
