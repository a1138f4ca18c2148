// Back-to-back sessions, the agent started for each as the PC side does: upload, list, read
// back and delete. No session fails, and the agent's open descriptors and resident memory at
// the same point of each session do not grow. SOAK_SESSIONS sets the count (default 10).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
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

// The variable counts only when it parses to a positive number; "0", "-3" or "x" give the
// fallback.
int CountFromEnv(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Counts the entries of /proc/<pid>/fd; an error stops the count where it is, so an unreadable
// folder gives 0.
size_t OpenDescriptors(pid_t pid) {
  size_t count = 0;
  std::error_code error;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != fs::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

// VmRSS in KiB.
long ResidentKiB(pid_t pid) {
  // Reads the status token by token, skipping the rest of each line whose first token is not
  // "VmRSS:"; -1 when none is found.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

struct Sample {
  size_t descriptors = 0;
  long resident_kib = 0;
};

// One whole session; the sample is taken after the delete, before the goodbye.
std::optional<Sample> RunSession(const testsupport::TempHandset& handset, int index) {
  SCOPED_TRACE("session " + std::to_string(index));
  std::string error;
  std::unique_ptr<testsupport::AgentProcess> agent = testsupport::StartDeviceAgent(handset, &error);
  if (!agent) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  pcsync::SyncClient client;
  if (!client.Connect(handset.address()) || !client.Greet()) {
    ADD_FAILURE() << client.error();
    return std::nullopt;
  }
  // The names cycle through seven, so session 7 reuses session 0's name, which that session's
  // delete must already have freed.
  const std::string name = "soak" + std::to_string(index % 7) + ".dcf";
  // Byte i is (i * 7 + index) mod 256, so each session uploads different content even under a
  // reused name.
  Bytes content(300000);
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(index));

  pcsync::UploadBegin begin;
  begin.name = name;
  begin.category = "MULTIMEDIA/MOD";
  begin.size = static_cast<uint32_t>(content.size());
  // A call that gets no reply counts as status 0, which never matches the -1 each step expects.
  auto status = [&](uint16_t command, std::span<const uint8_t> payload) -> int16_t {
    std::optional<pcsync::Reply> reply = client.Call(command, payload);
    return reply ? reply->status : int16_t{0};
  };
  EXPECT_EQ(status(wire::kCommandBeginContentUpload, *pcsync::ContentBeginPayload(begin)), -1);
  // Pieces of 40950 bytes: seven full ones, then a last piece of 13350.
  for (size_t at = 0; at < content.size(); at += 40950)
    EXPECT_EQ(status(wire::kCommandUploadPiece,
                     std::span(content).subspan(at, std::min<size_t>(40950, content.size() - at))),
              -1);

  std::optional<pcsync::Reply> list =
      client.Call(wire::kCommandPlaylistQuery, pcsync::TextPayload(""));
  EXPECT_TRUE(list && list->ok()) << client.error();
  if (list) {
    std::optional<pcsync::PlaylistAnswer> answer = pcsync::ReadPlaylistAnswer(list->payload);
    EXPECT_TRUE(answer) << "the playlist answer";
  }
  // Read back by its full internal path, the bytes must equal exactly what was uploaded.
  std::optional<pcsync::Reply> read =
      client.Call(wire::kCommandReadFile, pcsync::TextPayload("\\My Documents\\Tavio\\" + name));
  EXPECT_TRUE(read && read->ok() && read->payload == content) << "read back: " << client.error();
  EXPECT_EQ(status(wire::kCommandDelete, *pcsync::DescriptorPayload({0, "MULTIMEDIA/MOD", name})),
            -1);

  // Sampled while the session is still open, at the same point of every session, before the
  // goodbye.
  Sample sample{OpenDescriptors(agent->pid()), ResidentKiB(agent->pid())};
  EXPECT_TRUE(client.Goodbye()) << client.error();
  // The agent must exit with code 0 within 8 seconds of the goodbye.
  std::optional<int> exit_code = agent->WaitForExit(std::chrono::seconds(8));
  EXPECT_EQ(exit_code, std::optional<int>(0));
  EXPECT_FALSE(fs::exists(fs::path(handset.fs()) / "My Documents/Tavio" / name));
  return sample;
}

TEST(Soak, BackToBackSessionsNeitherFailNorGrow) {
  const int sessions = CountFromEnv("SOAK_SESSIONS", 10);
  testsupport::TempHandset handset;
  std::vector<Sample> samples;
  for (int i = 0; i < sessions; ++i) {
    std::optional<Sample> sample = RunSession(handset, i);
    ASSERT_TRUE(sample);
    // Stops at the first session with any failure, so only sessions that passed in full are
    // sampled and compared.
    if (::testing::Test::HasFailure()) return;
    samples.push_back(*sample);
  }
  // The first sessions set the level; a later one may not exceed it (memory: by more than
  // the noise of the allocator and the kernel's page accounting).
  const size_t warm = std::min<size_t>(2, samples.size() - 1);
  // With warm = min(2, count - 1), ten sessions let samples 0 to 2 set the baseline and check 3 to
  // 9; a single session checks nothing.
  size_t max_fd = 0;
  long max_rss = 0;
  for (size_t i = 0; i <= warm; ++i) {
    max_fd = std::max(max_fd, samples[i].descriptors);
    max_rss = std::max(max_rss, samples[i].resident_kib);
  }
  for (size_t i = warm + 1; i < samples.size(); ++i) {
    EXPECT_LE(samples[i].descriptors, max_fd) << "session " << i;
    // Memory may exceed the baseline's maximum by up to 512 KiB; descriptors may not exceed it at
    // all.
    EXPECT_LE(samples[i].resident_kib, max_rss + 512) << "session " << i;
  }
  std::printf("soak: %zu sessions, descriptors %zu..%zu, VmRSS %ld..%ld KiB\n", samples.size(),
              samples.front().descriptors, samples.back().descriptors, samples.front().resident_kib,
              samples.back().resident_kib);
}

}  // namespace
}  // namespace agent
