// A handset that will not serve, through the pcsync program: pcsync starts the agent itself, so
// when the agent ends before it listens pcsync says why at once, never connecting to whatever
// else listens on the handset's address.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/pcsync_run_test_util.h"
#include "tools/pcsync/process_sockets.h"
#include "tools/pcsync/sync_client.h"

namespace pcsync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PcsyncRun;
using test::RunPcsync;

// Every file under the handset's run/ folder, relative to it.
std::vector<std::string> RunFiles(const testsupport::TempHandset& handset) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(handset.root() + "/run", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_directory()) names.push_back(fs::relative(it->path(), handset.root() + "/run"));
  }
  return names;
}

// The failure is told on standard error, and as the JSON document with --json.
void ExpectRefusal(const testsupport::TempHandset& handset, const std::string& why) {
  PcsyncRun text = RunPcsync(handset, {"ping"});
  EXPECT_EQ(text.code, 3) << text.err;
  EXPECT_NE(text.err.find(why), std::string::npos) << text.err;
  EXPECT_EQ(text.err.find("no answer within"), std::string::npos) << text.err;

  PcsyncRun json = RunPcsync(handset, {"sync", handset.root() + "/fs", "--json"});
  EXPECT_EQ(json.code, 3) << json.out << json.err;
  ASSERT_FALSE(json.json.is_discarded()) << json.out;
  EXPECT_EQ(json.json["ok"], false) << json.out;
  EXPECT_NE(json.json.value("error", "").find(why), std::string::npos) << json.out;
}

TEST(RefusingHandset, AgentThatRefusesToStartIsToldWhyAtOnce) {
  struct Case {
    const char* name;
    testsupport::HandsetOptions options;
    const char* why;
  };
  std::vector<Case> cases(3);
  cases[0] = {"low battery", {}, "the handset's battery is too low"};
  cases[0].options.battery_status = 0x12;
  cases[1] = {"little memory", {}, "too little free memory"};
  cases[1].options.memory_available = "1000";
  cases[2] = {"unsupported model", {}, "model is not supported (its OEM information \"ACME X1\""};
  cases[2].options.oem_info = "ACME X1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempHandset handset(c.options);
    ExpectRefusal(handset, c.why);
  }
}

TEST(RefusingHandset, AddressHeldByAnotherProgramIsNamedAndNotConnectedTo) {
  testsupport::TempHandset handset;
  platform::Socket other;
  ASSERT_EQ(platform::OpenTcpListener(handset.address(), kDefaultPort, 4, &other),
            platform::Result::kOk);
  ExpectRefusal(handset, "the address " + handset.address() + ":5010 is in use");
  platform::Socket connection;
  EXPECT_EQ(platform::AcceptConnection(other, 0, &connection), platform::Result::kTimedOut)
      << "pcsync connected to a listener that is not its agent";
}

TEST(RefusingHandset, FolderThatIsNotAHandsetSaysHowToMakeOne) {
  testsupport::TempHandset scratch;
  const std::string folder = scratch.root() + "/not-a-handset";
  fs::create_directories(folder);
  PcsyncRun run = test::RunPcsyncIn(folder, {"--json", "info"}, scratch.root());
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_NE(run.err.find("is not a handset"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("create one with `handsetctl init " + folder + "`"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.json.value("ok", true), false) << run.out;
}

TEST(RefusingHandset, SecondSessionIsBusyAndLeavesNothingBehind) {
  testsupport::TempHandset handset;
  std::string error;
  auto first = testsupport::StartDeviceAgent(handset, &error);
  ASSERT_TRUE(first) << error;
  // The first waits for its PC: its window is up and it listens.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!ProcessListens(first->pid()).value_or(true)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first agent never listened";
    std::this_thread::sleep_for(5ms);
  }
  const std::vector<std::string> before = RunFiles(handset);

  PcsyncRun busy = RunPcsync(handset, {"ping"});
  EXPECT_EQ(busy.code, 3) << busy.err;
  EXPECT_NE(busy.err.find("the handset is busy with another session (DeviceAgent, pid " +
                          std::to_string(first->pid()) + ")"),
            std::string::npos)
      << busy.err;
  // The agent that brought the first forward left nothing of its own in run/.
  for (const std::string& name : RunFiles(handset)) {
    if (name.starts_with("windows/")) {
      EXPECT_TRUE(name.starts_with("windows/" + std::to_string(first->pid()) + "-")) << name;
    } else {
      EXPECT_TRUE(name == "foreground" ||
                  std::find(before.begin(), before.end(), name) != before.end())
          << name;
    }
  }

  // The first still serves its own PC, and its session ends as usual.
  SyncClient pc;
  ASSERT_TRUE(pc.Connect(handset.address(), kDefaultPort, 1000, 1)) << pc.error();
  ASSERT_TRUE(pc.Greet()) << pc.error();
  EXPECT_TRUE(pc.Goodbye()) << pc.error();
  EXPECT_EQ(first->WaitForExit(5s), 0);
  for (const std::string& name : RunFiles(handset)) {
    EXPECT_FALSE(name.starts_with("windows/")) << name << " outlived its agent";
  }
}

}  // namespace
}  // namespace pcsync
