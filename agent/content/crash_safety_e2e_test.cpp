// The agent killed (SIGKILL) at random moments during uploads, moves, deletes, playlist rebuilds
// and playlist uploads: the playlist, the install list and the registry always read back whole,
// nothing is left behind that confuses the next session, and repeating the interrupted work in
// a new session completes it. KILL_LOOPS sets the number of kills (default 10).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/sync_client.h"
#include "tools/pcsync/upload_requests.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Handset paths relative to the handset's file tree, turned into host paths by Host. The
// constructor creates the card music folder so a move has somewhere to land.
constexpr const char* kMusic = "My Documents/Tavio/";
constexpr const char* kCardMusic = "Storage Card/tavio/";
constexpr const char* kPlaylist = "Windows/playlist.lst";
constexpr const char* kInstallList = "installfiles.tmp";
// Upload piece size. A 1,000,000-byte song takes 25 pieces: 24 × 40950 = 982,800 bytes, then a
// last piece of 17,200.
constexpr size_t kPiece = 40950;

// Returns the fallback when the variable is unset, zero, negative or not a number, since atoi
// gives 0 for text it can't read. KILL_LOOPS=25 gives 25, and "abc" gives 10.
int CountFromEnv(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Returns nullopt for a missing file, which is not the same as an empty one. A missing file
// therefore never compares equal to an expected content string.
std::optional<std::string> ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Content that depends only on size and seed: byte i is (i*31 + seed) mod 251. With seed 7 the
// bytes start 7, 38, 69, so the expected bytes can be rebuilt at any time.
std::string Pattern(size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + seed) % 251);
  return s;
}

Bytes AsBytes(std::string_view s) { return {s.begin(), s.end()}; }

enum class Work { kUpload, kAppUpload, kMove, kDelete, kRebuild, kPlaylistUpload };
// The test loop takes kAllWork[i % 5]. With the default 10 kills, each work is interrupted twice,
// at steps i and i+5.
constexpr Work kAllWork[] = {Work::kUpload, Work::kMove, Work::kDelete, Work::kRebuild,
                             Work::kPlaylistUpload};

const char* WorkName(Work w) {
  switch (w) {
    case Work::kUpload:
      return "upload";
    case Work::kAppUpload:
      return "application upload";
    case Work::kMove:
      return "move";
    case Work::kDelete:
      return "delete";
    case Work::kRebuild:
      return "playlist rebuild";
    case Work::kPlaylistUpload:
      return "playlist upload";
  }
  return "?";
}

class CrashSafety {
 public:
  // Snapshots the registry before any session runs, and CheckWhole compares against this snapshot.
  // The handset root must already hold registry.reg.
  explicit CrashSafety(unsigned seed) : random_(seed), handset_(Options()) {
    registry_ = *ReadHost(fs::path(handset_.root()) / "registry.reg");
    fs::create_directories(Host(kCardMusic));
  }

  static testsupport::HandsetOptions Options() { return {}; }

  fs::path Host(const std::string& handset_path) const {
    return fs::path(handset_.fs()) / handset_path;
  }

  // Each session starts a fresh agent process and a fresh client. On failure it records the error
  // and returns false, so the caller skips the work.
  bool StartSession() {
    std::string error;
    agent_ = testsupport::StartDeviceAgent(handset_, &error);
    if (!agent_) {
      ADD_FAILURE() << error;
      return false;
    }
    client_ = pcsync::SyncClient();
    if (!client_.Connect(handset_.address()) || !client_.Greet()) {
      ADD_FAILURE() << "no session: " << client_.error();
      return false;
    }
    // As the PC does: the identity query teaches the agent the model the card folders follow.
    client_.Call(0x201);
    return true;
  }

  // Ends the session politely, then gives the agent 8 s to exit by itself. If it is still running
  // it is killed, so the next StartSession never meets an agent left over from this one.
  void EndSession() {
    if (client_.connected()) client_.Goodbye();
    client_.Close();
    if (agent_ && !agent_->WaitForExit(std::chrono::seconds(8))) {
      ADD_FAILURE() << "the agent did not end";
      agent_->Kill();
    }
    agent_.reset();
  }

  // The work, with a SIGKILL after a random delay; returns once the agent is gone.
  void RunKilled(Work work, int step) {
    if (!StartSession()) return;
    // The delay is uniform over 0–400 ms from the seeded generator. The kill may land before the
    // first request, in the middle of the work, or after the work is done, when the agent sits
    // idle.
    std::uniform_int_distribution<int> delay(0, 400);
    const pid_t pid = agent_->pid();
    const auto kill_after = std::chrono::milliseconds(delay(random_));
    // The kill fires on schedule whether or not Do has already returned, and join waits for it.
    // The agent is therefore always dead before the client closes.
    std::thread killer([pid, kill_after] {
      std::this_thread::sleep_for(kill_after);
      ::kill(pid, SIGKILL);
    });
    // Requests to a dead agent fail within 3 s rather than hanging. The first failure closes the
    // client, and every later Call then returns at once.
    client_.set_reply_timeout_ms(3000);
    Do(work, step);
    killer.join();
    client_.Close();
    // Reaps the killed process before the next session starts another.
    agent_->WaitForExit(std::chrono::seconds(5));
    agent_.reset();
  }

  // Sends the work's requests until one fails (the agent died) or all are done.
  void Do(Work work, int step) {
    // Names cycle with the step: song0, song1, song2. A later upload step can therefore find a
    // file left by an earlier step with the same name, for example steps 0 and 3.
    const std::string name = "song" + std::to_string(step % 3) + ".dcf";
    switch (work) {
      case Work::kUpload:
        Upload(name, 0);
        break;
      case Work::kAppUpload:
        AppUpload();
        break;
      case Work::kMove: {
        // The move source is written straight onto the host, not through the agent. The move then
        // goes from storage 0 to storage 1 under the same category and name.
        EnsureMusic("move.dcf");
        Call(wire::kCommandMove, *pcsync::MovePayload({0, "MULTIMEDIA/MOD", "move.dcf"},
                                                      {1, "MULTIMEDIA/MOD", "move.dcf"}));
        break;
      }
      case Work::kDelete:
        EnsureMusic("gone.dcf");
        Call(wire::kCommandDelete, *pcsync::DescriptorPayload({0, "MULTIMEDIA/MOD", "gone.dcf"}));
        break;
      case Work::kRebuild:
        // Twenty queries in a row widen the window in which the kill can land during a rebuild.
        for (int i = 0; i < 20; ++i) Call(wire::kCommandPlaylistQuery, pcsync::TextPayload(""));
        break;
      case Work::kPlaylistUpload:
        UploadPlaylist();
        break;
    }
  }

  // Completes the interrupted work in a new session and checks the handset.
  void CheckAndComplete(Work work, int step) {
    SCOPED_TRACE(std::string(WorkName(work)) + " at kill " + std::to_string(step));
    // Checks the handset as the kill left it, before any new agent gets a chance to repair it.
    CheckWhole(work);
    if (!StartSession()) return;
    client_.set_reply_timeout_ms(10000);
    const std::string name = "song" + std::to_string(step % 3) + ".dcf";
    switch (work) {
      case Work::kUpload: {
        // Resumes from the bytes already on the handset. If the kill left 300,000 bytes, Upload
        // sends the remaining 700,000 with resume set. A missing file starts a fresh upload from
        // byte 0.
        std::optional<std::string> there = ReadHost(Host(kMusic + name));
        const size_t have = there ? there->size() : 0;
        Upload(name, have);
        EXPECT_TRUE(ReadHost(Host(kMusic + name)) == Song(name)) << "the resumed upload";
        break;
      }
      case Work::kAppUpload:
        AppUpload();
        EXPECT_EQ(ReadHost(Host("Apps/game.mob")), Pattern(100000, 7));
        break;
      case Work::kMove: {
        // If the source is still there, the move had not finished, and repeating it must answer
        // with the success status -1.
        if (fs::exists(Host(std::string(kMusic) + "move.dcf"))) {
          EXPECT_EQ(
              Status(wire::kCommandMove, *pcsync::MovePayload({0, "MULTIMEDIA/MOD", "move.dcf"},
                                                              {1, "MULTIMEDIA/MOD", "move.dcf"})),
              -1);
        }
        // Either way, the file must end up only on the card, whole. Removing it lets the next move
        // step start over from EnsureMusic.
        EXPECT_FALSE(fs::exists(Host(std::string(kMusic) + "move.dcf")));
        EXPECT_TRUE(ReadHost(Host(std::string(kCardMusic) + "move.dcf")) == Song("move.dcf"))
            << "the moved file";
        fs::remove(Host(std::string(kCardMusic) + "move.dcf"));
        break;
      }
      case Work::kDelete:
        // The status is ignored because the killed session may already have deleted the file. Only
        // its absence counts.
        Status(wire::kCommandDelete, *pcsync::DescriptorPayload({0, "MULTIMEDIA/MOD", "gone.dcf"}));
        EXPECT_FALSE(fs::exists(Host(std::string(kMusic) + "gone.dcf")));
        break;
      case Work::kRebuild:
        // Nothing to complete here; the query below rebuilds the playlist.
        break;
      case Work::kPlaylistUpload:
        UploadPlaylist();
        EXPECT_TRUE(ReadHost(Host(kPlaylist)) == PlaylistText()) << "the uploaded playlist";
        break;
    }
    // The playlist as the folders say, and no stray file beside it.
    std::optional<pcsync::Reply> query = Call(wire::kCommandPlaylistQuery, pcsync::TextPayload(""));
    ASSERT_TRUE(query && query->ok()) << client_.error();
    EndSession();
    // Checks the rebuilt playlist as whole lines, even after a playlist upload. Every uploaded
    // line starts with "<MULTIMEDIA/MOD:", holds '>' and ends in ".dcf", so it passes.
    CheckWhole(Work::kRebuild);
    // Only playlist.lst and the names recorded by RememberWindowsFolder may remain in Windows.
    for (const auto& entry : fs::directory_iterator(Host("Windows"))) {
      const std::string file = entry.path().filename().string();
      EXPECT_TRUE(file == "playlist.lst" || known_windows_.count(file)) << "left behind: " << file;
    }
    // Walks the whole handset tree for names ending in "_", ".tmp~" or ".part".
    for (const auto& entry : fs::recursive_directory_iterator(handset_.fs())) {
      const std::string file = entry.path().filename().string();
      EXPECT_FALSE(file.ends_with("_") || file.ends_with(".tmp~") || file.ends_with(".part"))
          << "left behind: " << entry.path();
    }
  }

  // Must run before the first session, so that files the agent creates later count as left behind.
  void RememberWindowsFolder() {
    for (const auto& entry : fs::directory_iterator(Host("Windows")))
      known_windows_.insert(entry.path().filename().string());
  }

 private:
  // Sends nothing once the client is closed. Closing the client on a failed reply is what makes Do
  // stop at the first request after the kill.
  std::optional<pcsync::Reply> Call(uint16_t command, const Bytes& payload) {
    if (!client_.connected()) return std::nullopt;
    std::optional<pcsync::Reply> reply = client_.Call(command, payload);
    if (!reply) client_.Close();
    return reply;
  }
  // Reports the failure and returns 0, which differs from -1, so an EXPECT_EQ against -1 also
  // fails.
  int16_t Status(uint16_t command, const Bytes& payload) {
    std::optional<pcsync::Reply> reply = Call(command, payload);
    if (!reply) {
      ADD_FAILURE() << "command 0x" << std::hex << command << ": " << client_.error();
      return 0;
    }
    return reply->status;
  }

  static std::string Song(const std::string& name) {
    // 1,000,000 bytes seeded by the name's hash mod 97. Within one run, the same name always gives
    // the same content.
    return Pattern(1000000, static_cast<unsigned>(std::hash<std::string>()(name) % 97));
  }

  // Writes a whole song only when the file is missing, and leaves an existing one untouched.
  void EnsureMusic(const std::string& name) {
    if (!fs::exists(Host(kMusic + name)))
      std::ofstream(Host(kMusic + name), std::ios::binary) << Song(name);
  }

  // Uploads `name` from byte `from` on (a resume when from > 0).
  void Upload(const std::string& name, size_t from) {
    const std::string content = Song(name);
    pcsync::UploadBegin begin;
    begin.name = name;
    begin.category = "MULTIMEDIA/MOD";
    begin.resume = from > 0;
    // Size counts only the bytes still to send: starting from byte 400,000, it is 600,000.
    begin.size = static_cast<uint32_t>(content.size() - from);
    std::optional<pcsync::Reply> reply =
        Call(wire::kCommandBeginContentUpload, *pcsync::ContentBeginPayload(begin));
    if (!reply || !reply->ok()) return;
    for (size_t at = from; at < content.size(); at += kPiece) {
      reply =
          Call(wire::kCommandUploadPiece, AsBytes(std::string_view(content).substr(at, kPiece)));
      if (!reply || !reply->ok()) return;
    }
  }

  // A folder upload of 100,000 bytes into Apps with a new install list. It takes three pieces:
  // 40,950, 40,950 and 18,100.
  void AppUpload() {
    const std::string content = Pattern(100000, 7);
    pcsync::UploadBegin begin;
    begin.name = "game.mob";
    begin.category = "application/x-wipi-app";
    begin.size = static_cast<uint32_t>(content.size());
    begin.new_install_list = true;
    begin.folder = "Apps";
    std::optional<pcsync::Reply> reply =
        Call(wire::kCommandBeginFolderUpload, *pcsync::FolderBeginPayload(begin));
    if (!reply || !reply->ok()) return;
    for (size_t at = 0; at < content.size(); at += kPiece) {
      reply =
          Call(wire::kCommandFolderPiece, AsBytes(std::string_view(content).substr(at, kPiece)));
      if (!reply || !reply->ok()) return;
    }
  }

  // 3000 lines, each in the form CheckWhole accepts for a whole playlist line.
  static std::string PlaylistText() {
    std::string text;
    for (int i = 0; i < 3000; ++i)
      text += "<MULTIMEDIA/MOD:0:0:0:0:uploaded" + std::to_string(i) + ">uploaded" +
              std::to_string(i) + ".dcf\n";
    return text;
  }

  void UploadPlaylist() {
    const std::string text = PlaylistText();
    std::optional<pcsync::Reply> reply =
        Call(wire::kCommandStartPlaylistUpload,
             pcsync::StartPlaylistUploadPayload(static_cast<uint32_t>(text.size())));
    if (!reply || !reply->ok()) return;
    // Reset only once the start is accepted. From then on it counts the bytes whose piece got an
    // ok reply.
    playlist_acknowledged_ = 0;
    for (size_t at = 0; at < text.size(); at += 4096) {
      reply = Call(wire::kCommandPlaylistPiece, AsBytes(std::string_view(text).substr(at, 4096)));
      if (!reply || !reply->ok()) return;
      // The last piece is shorter than 4096 bytes, so min caps the count at the text size.
      playlist_acknowledged_ = std::min(text.size(), at + 4096);
    }
  }

  // The playlist, the install list and the registry read back whole.
  void CheckWhole(Work work) {
    // The registry must stay byte for byte as it was at construction.
    EXPECT_EQ(ReadHost(fs::path(handset_.root()) / "registry.reg"), registry_) << "the registry";
    std::optional<std::string> playlist = ReadHost(Host(kPlaylist));
    // Mid-upload, a playlist that is a prefix of the uploaded text is accepted only if it holds
    // every acknowledged byte. After two acknowledged pieces, that means at least 8192 bytes. Any
    // other playlist must consist of whole lines.
    if (work == Work::kPlaylistUpload && playlist && PlaylistText().starts_with(*playlist)) {
      EXPECT_GE(playlist->size(), playlist_acknowledged_) << "acknowledged playlist bytes lost";
    } else if (playlist) {
      EXPECT_TRUE(playlist->empty() || playlist->ends_with("\n")) << "a cut playlist line";
      size_t start = 0;
      while (start < playlist->size()) {
        const size_t end = playlist->find('\n', start);
        const std::string line = playlist->substr(start, end - start);
        EXPECT_TRUE(line.starts_with("<MULTIMEDIA/MOD:") && line.find('>') != std::string::npos &&
                    line.ends_with(".dcf"))
            << "a mixed playlist line: " << line;
        start = end == std::string::npos ? playlist->size() : end + 1;
      }
    }
    std::optional<std::string> install = ReadHost(Host(kInstallList));
    // A missing install list passes. A present one must be empty, exactly the game.mob line, or
    // end in a newline.
    if (install) {
      EXPECT_TRUE(install->empty() ||
                  *install == "<application/x-wipi-app:0:0:0:0:\\Apps>game.mob\n" ||
                  install->ends_with("\n"))
          << "the install list: " << *install;
    }
  }

  std::mt19937 random_;
  testsupport::TempHandset handset_;
  std::string registry_;
  std::unique_ptr<testsupport::AgentProcess> agent_;
  pcsync::SyncClient client_;
  // Only meaningful after a playlist upload step; CheckWhole reads it for that work alone.
  size_t playlist_acknowledged_ = 0;
  std::set<std::string> known_windows_;
};

TEST(CrashSafety, KilledAtRandomMomentsTheNextSessionCompletesTheWork) {
  const int loops = CountFromEnv("KILL_LOOPS", 10);
  // Seeded from random_device, so each run kills at different moments.
  CrashSafety crash(static_cast<unsigned>(std::random_device()()));
  crash.RememberWindowsFolder();
  for (int i = 0; i < loops; ++i) {
    const Work work = kAllWork[static_cast<size_t>(i) % std::size(kAllWork)];
    crash.RunKilled(work, i);
    crash.CheckAndComplete(work, i);
    // A fatal failure, such as the playlist query failing, stops the loop, since later steps would
    // build on a broken handset.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace agent
