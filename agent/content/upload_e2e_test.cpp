// Uploads end to end: the real DeviceAgent on a temp handset, driven through the PC client.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/content/agent_session_for_test.h"
#include "agent/content/device_info_capacity.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "tools/pcsync/upload_requests.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using pcsync::UploadBegin;

// Counting bytes that wrap past 255, so different ranges of one buffer differ; Bytes(1500) repeats
// every 256.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A begin for a music file on the internal storage unless another index is given; the other fields
// keep the UploadBegin defaults.
UploadBegin Music(std::string name, uint32_t size, uint16_t storage = 0) {
  UploadBegin b;
  b.name = std::move(name);
  b.category = "MULTIMEDIA/MOD";
  b.storage_index = storage;
  b.size = size;
  return b;
}

// Payload bytes of a 0x1011 or 0x1013 begin, as the PC client builds them.
std::vector<uint8_t> ContentBegin(const UploadBegin& b) { return *pcsync::ContentBeginPayload(b); }
std::vector<uint8_t> FolderBegin(const UploadBegin& b) { return *pcsync::FolderBeginPayload(b); }

constexpr uint16_t kBegin = 0x1011;
constexpr uint16_t kPiece = 0x1012;
constexpr uint16_t kBeginFolder = 0x1013;
constexpr uint16_t kFolderPiece = 0x1014;
constexpr uint16_t kCommitInstall = 0x1015;

// The one playlist line a new song.dcf on the internal storage gets; a second line would show a
// double registration.
const std::string kSongLine = "<MULTIMEDIA/MOD:0:0:0:0:song>song.dcf\n";

TEST(ContentUpload, NewThenResumedRegistersOnce) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  std::vector<uint8_t> data = Bytes(1500);
  // 1000 bytes are announced but 1500 prepared: the last 500 come in the resumed upload.
  ASSERT_EQ(s.Status(kBegin, ContentBegin(Music("song.dcf", 1000))), -1);
  EXPECT_EQ(s.Status(kPiece, std::span(data).subspan(0, 600)), -1);
  // 0x1014 writes into the same transfer as 0x1012; 600 + 400 reaches the announced 1000 and
  // closes the file.
  EXPECT_EQ(s.Status(kFolderPiece, std::span(data).subspan(600, 400)), -1);
  EXPECT_EQ(s.Status(kPiece, std::span(data).subspan(0, 1)), -23) << "the upload is complete";

  UploadBegin resumed = Music("song.dcf", 500);
  resumed.resume = true;
  // A resumed begin reopens the file for appending and does not register it again.
  ASSERT_EQ(s.Status(kBegin, ContentBegin(resumed)), -1);
  EXPECT_EQ(s.Status(kPiece, std::span(data).subspan(1000, 500)), -1);
  s.End();
  // The appended 500 bytes follow the first 1000, so the file equals the whole buffer.
  EXPECT_EQ(s.Read(std::string(kMusicFolder) + "/song.dcf"), Text(data));
  EXPECT_EQ(s.Read(kPlaylistFile), kSongLine);
}

TEST(ContentUpload, PiecesEndTheUpload) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  const std::string music = std::string(kMusicFolder) + "/";
  std::vector<uint8_t> data = Bytes(100);
  EXPECT_EQ(s.Status(kPiece, std::span(data).first(5)), -23) << "no upload yet";
  EXPECT_EQ(s.Status(kFolderPiece, std::span(data).first(5)), -23) << "no upload yet";

  ASSERT_EQ(s.Status(kBegin, ContentBegin(Music("empty.dcf", 0))), -1);
  EXPECT_EQ(s.Read(music + "empty.dcf"), "");
  EXPECT_EQ(s.Status(kPiece), -1) << "a zero-length piece closes a zero-byte upload";
  EXPECT_EQ(s.Status(kPiece, std::span(data).first(1)), -23);

  ASSERT_EQ(s.Status(kBegin, ContentBegin(Music("over.dcf", 10))), -1);
  EXPECT_EQ(s.Status(kPiece, std::span(data).first(6)), -1);
  // 6 + 5 = 11 exceeds 10, so the piece is refused with -22 and the transfer closed; none of its
  // bytes are written.
  EXPECT_EQ(s.Status(kPiece, std::span(data).subspan(6, 5)), -22) << "one byte past the size";
  EXPECT_EQ(s.Status(kPiece, std::span(data).first(4)), -23) << "the overrun ended the upload";
  EXPECT_EQ(s.Read(music + "over.dcf"), Text(Bytes(6)));

  // A frame with a broken checksum aborts the upload in progress.
  ASSERT_EQ(s.Status(kBegin, ContentBegin(Music("cut.dcf", 100))), -1);
  EXPECT_EQ(s.Status(kPiece, std::span(data).first(50)), -1);
  std::vector<uint8_t> bad = pcsync::BuildRequest(kPiece, std::span(data).subspan(50, 50));
  // Flipping a bit of the frame's last byte breaks its check, so the reply carries -13 instead of
  // a command status.
  bad.back() ^= 0x01;
  ASSERT_TRUE(s.client().SendRaw(bad));
  std::optional<pcsync::Reply> reply = s.client().ReadFrame();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, -13);
  // -23 shows the session dropped the transfer record when the frame was refused.
  EXPECT_EQ(s.Status(kPiece, std::span(data).subspan(50, 50)), -23) << "the transfer is forgotten";
  EXPECT_EQ(s.Read(music + "cut.dcf"), Text(Bytes(50))) << "and its file closed as it was";
}

TEST(ContentUpload, RefusedBeginsCreateNothing) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  auto with = [](UploadBegin b, auto change) {
    change(b);
    return b;
  };
  std::vector<uint8_t> unterminated_name = ContentBegin(Music("x.dcf", 1));
  // 260 non-zero bytes fill the name field; the .dcf at its start leaves the missing zero byte as
  // the only fault.
  std::fill_n(unterminated_name.begin(), 260, 'a');
  std::copy_n(".dcf", 4, unterminated_name.begin());
  std::vector<uint8_t> unterminated_category = ContentBegin(Music("x.dcf", 1));
  std::fill_n(unterminated_category.begin() + 260, 64, 'M');
  UploadBegin app = Music("game.mob", 1, 2);
  app.category = "application/x-wipi-app";
  app.folder = "/Store/Apps";
  // Storage 2 with a new install list: the storage check comes first, so no install list is
  // started.
  app.new_install_list = true;
  std::vector<uint8_t> unterminated_folder = FolderBegin(with(app, [](UploadBegin& b) {
    b.storage_index = 0;
    b.new_install_list = false;
  }));
  // From 340 on, the folder has no zero byte before the payload ends.
  std::fill(unterminated_folder.begin() + 340, unterminated_folder.end(), 'f');
  std::vector<uint8_t> short_begin = ContentBegin(Music("x.dcf", 1));
  // 331 bytes, one under the 332 the dispatcher requires; the dispatcher answers -2 itself.
  short_begin.pop_back();
  // Each case names its fault; for example, x.dcf.mp3 contains .dcf and passes the name check but
  // gets no category folder (-12), and multimedia/lyrx matches the 14-character lyric prefix
  // ignoring case (-25).
  struct Case {
    const char* what;
    uint16_t command;
    std::vector<uint8_t> payload;
    int16_t status;
  } cases[] = {
      {"neither .dcf nor .mlf", kBegin, ContentBegin(Music("song.mp3", 1)), -11},
      {".DCF is not .dcf", kBegin, ContentBegin(Music("song.DCF", 1)), -11},
      {"a lyric category", kBegin,
       ContentBegin(with(Music("a.dcf", 1), [](UploadBegin& b) { b.category = "MULTIMEDIA/LYR"; })),
       -25},
      {"a lyric category in lower case", kBegin,
       ContentBegin(
           with(Music("a.dcf", 1), [](UploadBegin& b) { b.category = "multimedia/lyrx"; })),
       -25},
      {"the extension after .dcf", kBegin, ContentBegin(Music("x.dcf.mp3", 1)), -12},
      {"an unknown category", kBegin,
       ContentBegin(with(Music("a.dcf", 1), [](UploadBegin& b) { b.category = "MULTIMEDIA/X"; })),
       -12},
      {"storage 2", kBegin, ContentBegin(Music("a.dcf", 1, 2)), -14},
      {"storage 2 with a new install list", kBeginFolder, FolderBegin(app), -14},
      {"a name without its zero byte", kBegin, unterminated_name, -21},
      {"a category without its zero byte", kBegin, unterminated_category, -12},
      {"a folder without its zero byte", kBeginFolder, unterminated_folder, -12},
      {"a path of 260 characters", kBegin, ContentBegin(Music(std::string(236, 'n') + ".dcf", 1)),
       -21},
      {"a request one byte short", kBegin, short_begin, -2},
  };
  // After each refusal a piece gets -23: Refuse leaves no transfer open, even when StartRecord had
  // filled the record.
  for (const Case& c : cases) {
    EXPECT_EQ(s.Status(c.command, c.payload), c.status) << c.what;
    EXPECT_EQ(s.Status(kPiece, Bytes(1)), -23) << c.what << ": no upload is open";
  }
  // A 240-character name plus the 19-character music folder and a slash makes 260, one over the
  // limit, hence -21; 235 + 4 characters make 259.
  std::string longest = std::string(235, 'n') + ".dcf";  // the path is 259 characters
  // Size 0 needs no free units, so only the path limit could refuse it.
  EXPECT_EQ(s.Status(kBegin, ContentBegin(Music(longest, 0))), -1);
  s.End();
  std::vector<std::string> stored;
  for (const auto& entry : fs::directory_iterator(s.Host(kMusicFolder))) {
    stored.push_back(entry.path().filename().string());
  }
  // Only the 259-character file was created; every refused begin left nothing in the music folder.
  EXPECT_EQ(stored, std::vector<std::string>{longest});
  EXPECT_FALSE(fs::exists(s.Host(kInstallListFile)));
  EXPECT_FALSE(fs::exists(s.Host("Store")));
  // The playlist line's display name is the file name without .dcf.
  EXPECT_EQ(s.Read(kPlaylistFile),
            "<MULTIMEDIA/MOD:0:0:0:0:" + longest.substr(0, 235) + ">" + longest + "\n");
}

TEST(ContentUpload, NameLengthLimitOfTheHx820) {
  testsupport::HandsetOptions options;
  // HX-710 passes the start-up gate; the model table finds HX-820 first.
  options.oem_info = "SAMSUNG HX-820 HX-710";
  AgentSessionForTest s(options);
  // Points the platform layer at this session's handset, so the registry write below lands there.
  platform::SetHandsetRoot(s.handset().root());
  // An internal music folder of 40 characters leaves 211 for a name.
  ASSERT_TRUE(platform::Ok(platform::WriteRegistryText(
      platform::RegistryRoot::kClassesRoot, "\\DCFFile", "TavioLocalPath",
      u"\\My Documents\\Tavio\\0123456789abcdefghij")));
  ASSERT_TRUE(s.Start());
  // 212 characters is one over the 211 left, so the begin refuses the name with -21; size 0 keeps
  // free space out of it.
  EXPECT_EQ(s.Status(kBegin, ContentBegin(Music(std::string(208, 'n') + ".dcf", 0))), -21);
  EXPECT_EQ(s.Status(kBegin, ContentBegin(Music(std::string(207, 'n') + ".dcf", 0))), -1);
  s.End();
  EXPECT_TRUE(fs::exists(s.Host(std::string(kMusicFolder) + "/0123456789abcdefghij/" +
                                std::string(207, 'n') + ".dcf")));
}

TEST(ContentUpload, FreeSpaceCountsWholeUnits) {
  testsupport::HandsetOptions options;
  options.internal_bytes = "1048576";
  AgentSessionForTest s(options);
  platform::SetHandsetRoot(s.handset().root());
  // Reloads the device data so the free units below come from the internal storage just set.
  platform::ReloadDevice();
  uint32_t free_units = GetStorageFreeUnits(0);
  ASSERT_GT(free_units, 0u);
  ASSERT_TRUE(s.Start());
  // free_units * 256 + 1 bytes rounds up to free_units + 1 units of 256 bytes, one more than is
  // free.
  EXPECT_EQ(s.Status(kBegin, ContentBegin(Music("big.dcf", free_units * 256 + 1))), -14)
      << "one unit short";
  // The room check comes before the file is opened, so nothing is created.
  EXPECT_FALSE(fs::exists(s.Host(std::string(kMusicFolder) + "/big.dcf")));
  EXPECT_EQ(s.Status(kBegin, ContentBegin(Music("big.dcf", free_units * 256))), -1)
      << "exactly enough";
}

TEST(ContentUpload, CardStorage) {
  {
    AgentSessionForTest s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Status(kBegin, ContentBegin(Music("song.dcf", 3, 1))), -1);
    EXPECT_EQ(s.Status(kPiece, Bytes(3)), -1);
    s.End();
    EXPECT_EQ(s.Read("Storage Card/tavio/song.dcf"), Text(Bytes(3)));
    EXPECT_EQ(s.Read(kPlaylistFile), "<MULTIMEDIA/MOD:1:0:0:0:song>song.dcf\n");
  }
  testsupport::HandsetOptions no_card;
  no_card.cards = "";
  AgentSessionForTest s(no_card);
  // With the card folder removed, no file on storage 1 can be opened.
  fs::remove_all(s.Host("Storage Card"));
  ASSERT_TRUE(s.Start());
  // A card folder is still resolved (else -12), so the begin reaches the room check and fails with
  // no free units.
  EXPECT_EQ(s.Status(kBegin, ContentBegin(Music("song.dcf", 1, 1))), -14) << "no free space";
  // Size 0 passes the room check; the open then fails in the missing folder, giving -21 rather
  // than the -12 of an unresolved folder.
  EXPECT_EQ(s.Status(kBegin, ContentBegin(Music("song.dcf", 0, 1))), -21) << "no folder";
  s.End();
  EXPECT_FALSE(fs::exists(s.Host(kPlaylistFile)));
}

TEST(FolderUpload, NamedFoldersAndTheInstallList) {
  AgentSessionForTest s;
  ASSERT_TRUE(s.Start());
  auto app = [](std::string name, std::string folder, bool new_list = false) {
    UploadBegin b = Music(std::move(name), 2);
    b.category = "application/x-wipi-app";
    b.folder = std::move(folder);
    b.new_install_list = new_list;
    return FolderBegin(b);
  };
  const std::string game_line = "<application/x-wipi-app:0:0:0:0:/Store/Apps/Game>game.mob\n";
  // An old list that the new one must replace.
  s.Write(kInstallListFile, "<old line>\n");
  // Storage 0, so StartNewInstallList runs; the leading slash makes /Store and /Store/Apps be
  // created before the whole folder.
  ASSERT_EQ(s.Status(kBeginFolder, app("game.mob", "/Store/Apps/Game", true)), -1);
  EXPECT_EQ(s.Status(kFolderPiece, Bytes(2)), -1);
  EXPECT_EQ(s.Read("Store/Apps/Game/game.mob"), Text(Bytes(2)));
  EXPECT_EQ(s.Read(kInstallListFile), game_line) << "the new list starts empty";

  // The first slash ends the part never created on its own, so only Apps/Game is attempted; it
  // fails without Apps, and so does the open.
  EXPECT_EQ(s.Status(kBeginFolder, app("x.mob", "Apps/Game")), -21) << "Apps is never created";
  EXPECT_EQ(s.Status(kBeginFolder, app("x.mob", "Apps")), -12) << "a folder needs a /";
  fs::create_directory(s.Host("Apps"));
  EXPECT_EQ(s.Status(kBeginFolder, app("x.mob", "Apps/Game")), -1);
  EXPECT_EQ(s.Read(kInstallListFile),
            game_line + "<application/x-wipi-app:0:0:0:0:Apps/Game>x.mob\n");

  // Into a category folder: the lyric folder, and music, which always starts anew.
  UploadBegin lyric = Music("Alr345.dcf", 2);
  lyric.category = "MULTIMEDIA/LYR";
  // Only 0x1011 refuses the lyric category; 0x1013 puts the file in the lyric folder under music.
  EXPECT_EQ(s.Status(kBeginFolder, FolderBegin(lyric)), -1);
  EXPECT_EQ(s.Status(kFolderPiece, Bytes(2)), -1);
  s.Write(std::string(kMusicFolder) + "/tune.dcf", std::string(100, 'o'));
  UploadBegin tune = Music("tune.dcf", 2);
  tune.resume = true;
  // The resume flag is ignored: the old 100-byte file is deleted and recreated.
  EXPECT_EQ(s.Status(kBeginFolder, FolderBegin(tune)), -1);
  EXPECT_EQ(s.Status(kFolderPiece, Bytes(2)), -1);
  EXPECT_EQ(s.Read(std::string(kMusicFolder) + "/lyr/Alr345.dcf"), Text(Bytes(2)));
  EXPECT_EQ(s.Read(std::string(kMusicFolder) + "/tune.dcf"), Text(Bytes(2)));
  // The lyric file adds no playlist line, and the tune's line appears once.
  EXPECT_EQ(s.Read(kPlaylistFile), "<MULTIMEDIA/MOD:0:0:0:0:tune>tune.dcf\n");

  EXPECT_EQ(s.Status(kCommitInstall), -1);
  EXPECT_FALSE(fs::exists(s.Host(kInstallListFile)));
  EXPECT_EQ(s.Status(kCommitInstall), -2) << "nothing left to commit";
}

}  // namespace
}  // namespace agent
