// `pcsync sync` end to end: the real pcsync program starts the real DeviceAgent on a temporary
// handset (--handset) and syncs a temporary folder onto it; the tests look at what lands in the
// handset's folders and at the JSON the program prints.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/agent_process.h"
#include "testsupport/temp_folder.h"
#include "testsupport/temp_handset.h"

namespace pcsync {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The handset lists a music file in its playlist when its first 20 bytes name the type (and no
// zero byte comes before the name).
std::string Music(size_t size, int seed) {
  std::string bytes =
      "\x01\x0b\x01"
      "audio/x-mp3";
  while (bytes.size() < size) bytes += static_cast<char>((bytes.size() * 131 + seed) >> 3);
  bytes.resize(size);
  return bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct PcsyncRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  Json json;  // when the output parsed as JSON
};

class SyncEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_); }

  void Write(const std::string& relative, const std::string& bytes) {
    fs::create_directories((folder_ / relative).parent_path());
    std::ofstream(folder_ / relative, std::ios::binary) << bytes;
  }

  fs::path OnHandset(const std::string& relative) const {
    return fs::path(handset_.fs()) / "My Documents/Tavio" / relative;
  }

  // Starts pcsync with its output going to files in the scratch folder. pcsync leads a process
  // group of its own, as a program started from a terminal does; the agent it starts gets
  // another.
  std::unique_ptr<testsupport::AgentProcess> Start(const std::vector<std::string>& args) {
    std::string command =
        std::string("exec '" HANDSET_PCSYNC_PATH "' --handset '") + handset_.root() + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + (scratch_ / "out").string() + "' 2>'" + (scratch_ / "err").string() + "'";
    testsupport::ProcessOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", command};
    options.env = {{"DEVICEAGENT", HANDSET_DEVICEAGENT_PATH}, {"HANDSET_QUIET", "1"}};
    std::string error;
    auto process = testsupport::AgentProcess::Start(options, &error);
    EXPECT_TRUE(process) << error;
    return process;
  }

  PcsyncRun Finish(testsupport::AgentProcess& process) {
    PcsyncRun run;
    run.exit_code = process.WaitForExit(std::chrono::seconds(60)).value_or(-1);
    run.out = ReadFile(scratch_ / "out");
    run.err = ReadFile(scratch_ / "err");
    run.json = Json::parse(run.out, nullptr, false);
    return run;
  }

  PcsyncRun Sync(std::vector<std::string> args) {
    auto process = Start(args);
    if (!process) return {};
    return Finish(*process);
  }

  // Waits until the handset's copy of a music file holds at least `bytes`.
  bool WaitForBytes(const std::string& name, uintmax_t bytes) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::error_code ec;
      uintmax_t size = fs::file_size(OnHandset(name), ec);
      if (!ec && size >= bytes) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static std::vector<std::string> PlaylistFiles(const Json& report) {
    std::vector<std::string> files;
    for (const Json& line : report.value("playlist", Json::array())) {
      files.push_back(line.value("file", ""));
    }
    return files;
  }

  testsupport::TempHandset handset_;
  testsupport::TempFolder temp_{"sync_e2e"};
  const fs::path scratch_ = temp_.path();
  const fs::path folder_ = scratch_ / "music";
};

TEST_F(SyncEndToEnd, FillsAnEmptyHandsetAndThenSendsNothing) {
  Write("one.dcf", Music(50000, 1));
  Write("two.dcf", Music(100, 2));
  Write("two.mlf", "companion of two");
  Write("empty.dcf", "");
  Write("lyr/tlr.dcf",
        "\x01\x0e\x01"
        "binary/x-lyric words");
  Write("cover.jpg", "not music");

  PcsyncRun first = Sync({"--json", "sync", folder_.string()});
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  ASSERT_FALSE(first.json.is_discarded()) << first.out;
  EXPECT_EQ(first.json["files_sent"], 5) << first.out;
  EXPECT_EQ(first.json["bytes_sent"], 50000 + 100 + 16 + 0 + 23) << first.out;
  EXPECT_TRUE(first.json["errors"].empty()) << first.out;
  for (const char* name : {"one.dcf", "two.dcf", "two.mlf", "empty.dcf"}) {
    EXPECT_EQ(ReadFile(OnHandset(name)), ReadFile(folder_ / name)) << name;
  }
  EXPECT_EQ(ReadFile(OnHandset("lyr/tlr.dcf")), ReadFile(folder_ / "lyr/tlr.dcf"));
  EXPECT_FALSE(fs::exists(OnHandset("cover.jpg")));
  // Only files whose header names the music type are played.
  std::vector<std::string> playlist = PlaylistFiles(first.json);
  std::sort(playlist.begin(), playlist.end());
  EXPECT_EQ(playlist, (std::vector<std::string>{"one.dcf", "two.dcf"})) << first.out;

  PcsyncRun second = Sync({"--json", "sync", folder_.string()});
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  EXPECT_EQ(second.json["files_sent"], 0) << second.out;
  EXPECT_EQ(second.json["bytes_sent"], 0) << second.out;
  EXPECT_TRUE(second.json["plan"]["steps"].empty()) << second.out;
  EXPECT_EQ(second.json["plan"]["up_to_date"].size(), 5u) << second.out;
}

TEST_F(SyncEndToEnd, InterruptedSyncIsCompletedByTheNext) {
  testsupport::HandsetOptions slow;
  slow.receive_pause_ms = 10;
  handset_.WriteDeviceIni(slow);
  const size_t kSize = 6 * 1024 * 1024;
  Write("big.dcf", Music(kSize, 3));
  Write("small.dcf", Music(1000, 4));

  auto process = Start({"--json", "sync", folder_.string()});
  ASSERT_TRUE(process);
  // Interrupt once the big file's bytes are flowing.
  ASSERT_TRUE(WaitForBytes("big.dcf", 100000)) << "no bytes arrived";
  // The shell has exec'd pcsync, so its pid is pcsync's.
  ASSERT_EQ(kill(process->pid(), SIGINT), 0);
  PcsyncRun interrupted = Finish(*process);
  ASSERT_EQ(interrupted.exit_code, 130) << interrupted.out << interrupted.err;
  ASSERT_FALSE(interrupted.json.is_discarded()) << interrupted.out << interrupted.err;
  ASSERT_TRUE(interrupted.json["interrupted"]) << interrupted.out;
  uint64_t partial = fs::file_size(OnHandset("big.dcf"));
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, kSize);
  EXPECT_EQ(interrupted.json["interrupted_file"]["on_handset"], partial) << interrupted.out;

  PcsyncRun resumed = Sync({"--json", "sync", folder_.string()});
  ASSERT_EQ(resumed.exit_code, 0) << resumed.out << resumed.err;
  const Json& steps = resumed.json["plan"]["steps"];
  ASSERT_FALSE(steps.empty()) << resumed.out;
  EXPECT_EQ(steps[0]["action"], "resume") << resumed.out;
  EXPECT_EQ(steps[0]["bytes_to_send"], kSize - partial) << resumed.out;
  EXPECT_TRUE(ReadFile(OnHandset("big.dcf")) == ReadFile(folder_ / "big.dcf"));
  EXPECT_EQ(ReadFile(OnHandset("small.dcf")), ReadFile(folder_ / "small.dcf"));
}

TEST_F(SyncEndToEnd, DeleteRemovesWhatTheFolderDropped) {
  Write("keep.dcf", Music(300, 5));
  Write("drop.dcf", Music(300, 6));
  Write("drop.mlf", "companion");
  ASSERT_EQ(Sync({"sync", folder_.string()}).exit_code, 0);
  ASSERT_TRUE(fs::exists(OnHandset("drop.mlf")));
  fs::remove(folder_ / "drop.dcf");
  fs::remove(folder_ / "drop.mlf");

  PcsyncRun without = Sync({"--json", "sync", folder_.string()});
  ASSERT_EQ(without.exit_code, 0) << without.out << without.err;
  EXPECT_TRUE(fs::exists(OnHandset("drop.dcf"))) << "deleted without --delete";

  PcsyncRun with = Sync({"--json", "sync", folder_.string(), "--delete"});
  ASSERT_EQ(with.exit_code, 0) << with.out << with.err;
  EXPECT_EQ(with.json["files_deleted"], 1) << with.out;
  EXPECT_FALSE(fs::exists(OnHandset("drop.dcf")));
  EXPECT_FALSE(fs::exists(OnHandset("drop.mlf")));
  EXPECT_TRUE(fs::exists(OnHandset("keep.dcf")));
  EXPECT_EQ(PlaylistFiles(with.json), std::vector<std::string>{"keep.dcf"}) << with.out;
}

TEST_F(SyncEndToEnd, UnrepresentableNameIsSkippedWithAMessage) {
  Write("caf\xC3\xA9.dcf", Music(200, 7));
  Write("\xEB\x85\xB8\xEB\x9E\x98.dcf", Music(200, 8));  // 노래: the code page has it

  PcsyncRun dry = Sync({"sync", folder_.string(), "--dry-run"});
  ASSERT_EQ(dry.exit_code, 0) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("skip"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("caf\xC3\xA9.dcf"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("\"\xC3\xA9\""), std::string::npos) << dry.out;
  EXPECT_FALSE(fs::exists(OnHandset("")) && !fs::is_empty(OnHandset(""))) << "a dry run sent files";

  PcsyncRun run = Sync({"sync", folder_.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  std::vector<std::string> stored;
  for (const auto& entry : fs::directory_iterator(OnHandset(""))) {
    if (entry.is_regular_file()) stored.push_back(entry.path().filename().string());
  }
  // The emulated handset keeps names as UTF-8 on the host.
  EXPECT_EQ(stored, std::vector<std::string>{"\xEB\x85\xB8\xEB\x9E\x98.dcf"});
  EXPECT_NE(run.out.find("playlist (1 line)"), std::string::npos) << run.out;
}

// A Ctrl-C at the terminal goes to pcsync's process group; the agent, in a group of its own,
// keeps serving until pcsync has finished its frame and said goodbye.
TEST_F(SyncEndToEnd, CtrlCToTheProcessGroupLeavesThePartialFile) {
  testsupport::HandsetOptions slow;
  slow.receive_pause_ms = 10;
  handset_.WriteDeviceIni(slow);
  const size_t kSize = 6 * 1024 * 1024;
  Write("big.dcf", Music(kSize, 3));
  auto process = Start({"--json", "sync", folder_.string()});
  ASSERT_TRUE(process);
  ASSERT_TRUE(WaitForBytes("big.dcf", 100000)) << "no bytes arrived";
  ASSERT_EQ(kill(-process->pid(), SIGINT), 0);
  PcsyncRun interrupted = Finish(*process);
  EXPECT_EQ(interrupted.exit_code, 130) << interrupted.out << interrupted.err;
  ASSERT_FALSE(interrupted.json.is_discarded()) << interrupted.out << interrupted.err;
  EXPECT_TRUE(interrupted.json["interrupted"]) << interrupted.out;
  uint64_t partial = fs::file_size(OnHandset("big.dcf"));
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, kSize);
  EXPECT_LE(interrupted.json["interrupted_file"]["on_handset"].get<uint64_t>(), partial);
}

// A library whose playlist answer is larger than 64 KiB: the playlist is read whole, at the start
// (for --delete) and at the end.
TEST_F(SyncEndToEnd, LargeLibraryPlaylistIsReadWhole) {
  testsupport::HandsetOptions fast;
  fast.receive_pause_ms = 0;
  handset_.WriteDeviceIni(fast);
  const int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) {
    // Long names make long lines: about 420 bytes each, 84 KB in all.
    std::string name = std::to_string(1000 + i) + std::string(190, 'x') + ".dcf";
    std::string bytes = Music(64, i);
    Write(name, bytes);
    fs::create_directories(OnHandset(""));
    std::ofstream(OnHandset(name), std::ios::binary) << bytes;
  }
  std::ofstream(OnHandset("gone.dcf"), std::ios::binary) << Music(64, 999);

  PcsyncRun run = Sync({"--json", "sync", folder_.string(), "--delete"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.json["files_sent"], 0) << run.err;
  EXPECT_EQ(run.json["files_deleted"], 1) << run.err;
  EXPECT_EQ(run.json["plan"]["up_to_date"].size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(run.json["playlist"].size(), static_cast<size_t>(kFiles));
  size_t playlist_bytes = 0;
  for (const Json& line : run.json["playlist"])
    playlist_bytes += line["line"].get<std::string>().size() + 1;
  EXPECT_GT(playlist_bytes, 65536u);
  EXPECT_FALSE(fs::exists(OnHandset("gone.dcf")));
}

}  // namespace
}  // namespace pcsync
