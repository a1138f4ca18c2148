// The upload, playlist and install-list commands of the pcsync program against the real
// DeviceAgent on a temp handset: what lands on the handset, what is printed, the exit codes,
// and Ctrl-C in the middle of an upload.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace pcsync {
namespace {

namespace fs = std::filesystem;

// code stays -1 when pcsync could not be started or did not exit normally.
struct PcsyncRun {
  int code = -1;
  std::string out;
};

// pcsync --handset DIR ARGS, with its standard output.
PcsyncRun Pcsync(const testsupport::TempHandset& handset, const std::string& args) {
  // Runs through the shell: the two environment variables go to pcsync, paths are single-quoted,
  // and standard error is discarded so `out` holds only standard output.
  std::string command = std::string("HANDSET_QUIET=1 DEVICEAGENT='") + HANDSET_DEVICEAGENT_PATH +
                        "' '" + HANDSET_PCSYNC_PATH + "' --handset '" + handset.root() + "' " +
                        args + " 2>/dev/null";
  PcsyncRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads until the end of the stream.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A first line "audio/x-mp3" then 's' padding up to `size` bytes; the returned bytes are what the
// handset copy must equal.
std::string WriteSample(const fs::path& path, size_t size) {
  std::string bytes = "audio/x-mp3\n";
  bytes.resize(size, 's');
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(UploadCommands, PutListCommit) {
  testsupport::TempHandset handset;
  fs::path local = fs::path(handset.root()) / "pc";
  fs::create_directories(local);
  std::string song = WriteSample(local / "song.dcf", 100000);
  std::ofstream(local / "game.mob", std::ios::binary) << "game";

  EXPECT_EQ(Pcsync(handset, "put '" + (local / "song.dcf").string() + "'").code, 0);
  EXPECT_EQ(ReadHostFile(fs::path(handset.fs()) / "My Documents/Tavio/song.dcf"), song);

  // '*.dcf;' is passed as the playlist argument; the printed line shows the uploaded song under
  // "MULTIMEDIA/MOD".
  PcsyncRun list = Pcsync(handset, "playlist '*.dcf;'");
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out, "<MULTIMEDIA/MOD:0:0:0:0:song>song.dcf\n");
  PcsyncRun json = Pcsync(handset, "--json playlist");
  EXPECT_NE(json.out.find("\"count\": 1"), std::string::npos) << json.out;

  EXPECT_EQ(Pcsync(handset, "put-app '" + (local / "game.mob").string() +
                                "' --mime application/x-wipi-app --folder /Store/Apps --new-list")
                .code,
            0);
  EXPECT_EQ(ReadHostFile(fs::path(handset.fs()) / "installfiles.tmp"),
            "<application/x-wipi-app:0:0:0:0:/Store/Apps>game.mob\n");
  EXPECT_EQ(Pcsync(handset, "commit-install").code, 0);
  // The first commit takes the install list, so a second commit finds nothing left and exits 1.
  EXPECT_EQ(Pcsync(handset, "commit-install").code, 1) << "nothing left to commit";

  EXPECT_EQ(Pcsync(handset, "put '" + (local / "game.mob").string() + "'").code, 1)
      << "the handset refuses a name without .dcf or .mlf";
  std::ofstream(local / "list.txt", std::ios::binary) << "<mine>\n";
  EXPECT_EQ(Pcsync(handset, "playlist --upload '" + (local / "list.txt").string() + "'").code, 0);
  EXPECT_EQ(ReadHostFile(fs::path(handset.fs()) / "Windows/playlist.lst"), "<mine>\n");
}

TEST(UploadCommands, InterruptLeavesThePartialFileAndSaysGoodbye) {
  testsupport::TempHandset handset;
  fs::path local = fs::path(handset.root()) / "big.dcf";
  // 8 << 20 is 8,388,608 bytes, about 204.8 frames of 40950 bytes.
  constexpr size_t kSize = 8 << 20;  // some 200 frames, two seconds at the handset's pace
  WriteSample(local, kSize);
  testsupport::ProcessOptions options;
  options.program = HANDSET_PCSYNC_PATH;
  options.args = {"--handset", handset.root(), "put", local.string()};
  options.env = {{"DEVICEAGENT", HANDSET_DEVICEAGENT_PATH}, {"HANDSET_QUIET", "1"}};
  std::string error;
  auto pcsync = testsupport::AgentProcess::Start(options, &error);
  ASSERT_TRUE(pcsync) << error;
  fs::path stored = fs::path(handset.fs()) / "My Documents/Tavio/big.dcf";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code ec;
  // Gives 0 while the file does not exist yet, since file_size then sets ec.
  auto stored_size = [&] {
    uintmax_t size = fs::file_size(stored, ec);
    return ec ? 0 : size;
  };
  // Waits until at least 100000 bytes have landed, or 10 seconds pass, so SIGINT arrives in the
  // middle of the upload.
  while (std::chrono::steady_clock::now() < deadline && stored_size() < 100000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(kill(pcsync->pid(), SIGINT), 0);
  EXPECT_EQ(pcsync->WaitForExit(std::chrono::seconds(10)), 130)
      << "interrupted, and the goodbye went out";
  uintmax_t partial = stored_size();
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, kSize);
  EXPECT_EQ(partial % 40950, 0u) << "whole frames only";
}

}  // namespace
}  // namespace pcsync
