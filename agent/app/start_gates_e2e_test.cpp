// The start-up gates and the single instance, against the real DeviceAgent on temp handsets.
#include <gtest/gtest.h>

#include <filesystem>

#include "agent/app/agent_run_test_util.h"
#include "agent/app/start_gates.h"
#include "platform/handset_root.h"
#include "platform/window_directory.h"

namespace agent {
namespace {

using namespace std::chrono_literals;
using test::PcStandIn;

// The command-line key the agent accepts. The wrong-key cases below are made from it by changing
// its case, adding a blank or adding an argument.
constexpr char kKey[] = "-NX*OIF*BSLKLHOYKVF";

// Each default gives a start that passes every gate, so a case names only the field it changes.
struct GateCase {
  const char* name;
  std::string oem = "SAMSUNG HX-710 Test Handset";
  // A battery status of 0 passes. The cases below refuse 0x12 and 0x04 but pass 0x13 and 0x08,
  // which follows the low bits rather than the value's size.
  uint32_t battery = 0;
  std::string memory = "auto";
  std::vector<std::string> args = {kKey};
  bool serves = false;        // passes every gate and serves the PC
  // An empty string means no message program may be started at all, since the value is compared
  // exactly.
  std::string recorded = "";  // what the message programs were started with
};

TEST(StartGates, EndOrServeInTheirOrder) {
  // Several cases set two gates closed at once, to pin their order: model before battery, and
  // battery before key.
  const std::vector<GateCase> cases = {
      {.name = "HX-710 passes", .serves = true},
      {.name = "HX-715 between other words passes", .oem = "ACME HX-715 Slim", .serves = true},
      {.name = "HX-715 followed by digits passes (substring)", .oem = "HX-7159", .serves = true},
      {.name = "other model ends silently", .oem = "ACME HX-720"},
      {.name = "model in lower case ends silently", .oem = "acme hx-710"},
      {.name = "unsupported model wins over low battery", .oem = "ACME", .battery = 0x12},
      {.name = "battery 0x12 (low bits 2) refuses",
       .battery = 0x12,
       .recorded = test::kPowerLowAtStart},
      {.name = "battery 0x04 refuses", .battery = 0x04, .recorded = test::kPowerLowAtStart},
      {.name = "battery 0x13 (low bits 3) passes", .battery = 0x13, .serves = true},
      {.name = "battery 0x08 passes", .battery = 0x08, .serves = true},
      {.name = "memory of exactly 0x114000 passes", .memory = "1130496", .serves = true},
      {.name = "one byte less shows the memory message",
       .memory = "1130495",
       .recorded = test::kMemoryLow},
      {.name = "low battery is told before a wrong key",
       .battery = 0x04,
       .args = {"wrong"},
       .recorded = test::kPowerLowAtStart},
      {.name = "key in another letter case ends silently", .args = {"-nx*oif*bslklhoykvf"}},
      {.name = "key with a trailing blank ends silently", .args = {std::string(kKey) + " "}},
      {.name = "key with an extra argument ends silently", .args = {kKey, "x"}},
      {.name = "no key ends silently", .args = {}},
  };
  // Each case gets a fresh temp handset, with the recorder installed so that each message-program
  // start is written down for comparison.
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::HandsetOptions options;
    options.oem_info = c.oem;
    options.battery_status = c.battery;
    options.memory_available = c.memory;
    testsupport::TempHandset handset(options);
    test::InstallRecorder(handset);
    auto agent = test::StartAgent(handset, c.args);
    ASSERT_TRUE(agent);
    // Only an agent that passed every gate waits for a PC. Closing the connection ends its
    // session, so every case, served or not, can wait for the exit.
    if (c.serves) {
      PcStandIn pc;
      EXPECT_TRUE(pc.ConnectAndGreet(handset));
      pc.Close();  // the PC leaving ends the session
    }
    // Refusals end with exit code 0 too, not only served sessions.
    EXPECT_EQ(agent->WaitForExit(15s), 0);
    // ShowPowerMessage does not wait for its program, so an expected record may land after the
    // agent ends and must be awaited. When none is expected, reading at once is enough.
    std::string recorded =
        c.recorded.empty() ? test::Recorded(handset) : test::AwaitRecorded(handset);
    EXPECT_EQ(recorded, c.recorded);
  }
}

// The PC side reads the gates after an agent ended before it listened; what it reads must be
// the gate the agent stopped at.
TEST(StartGates, FirstClosedGateNamesWhereTheAgentStops) {
  struct Case {
    const char* name;
    testsupport::HandsetOptions options;
    ClosedGate closed;
  };
  // Cases 2 and 3 close two gates each, so the earlier gate must be the one reported.
  std::vector<Case> cases(5);
  cases[0] = {"every gate open", {}, ClosedGate::kNone};
  cases[1] = {"other model", {}, ClosedGate::kModel};
  cases[1].options.oem_info = "ACME HX-720";
  cases[2] = {"model before battery", {}, ClosedGate::kModel};
  cases[2].options.oem_info = "ACME";
  cases[2].options.battery_status = 0x04;
  cases[3] = {"battery before memory", {}, ClosedGate::kBattery};
  cases[3].options.battery_status = 0x12;
  cases[3].options.memory_available = "1130495";
  cases[4] = {"memory", {}, ClosedGate::kMemory};
  cases[4].options.memory_available = "1130495";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempHandset handset(c.options);
    platform::SetHandsetRoot(handset.root());
    // FirstClosedGate runs in the test process against the root set just above, before the agent
    // starts. Its answer must match where the agent then stops.
    EXPECT_EQ(FirstClosedGate(), c.closed);
    auto agent = test::StartAgent(handset);
    ASSERT_TRUE(agent);
    // Every other case ends by itself; only an open gate leaves the agent waiting for a PC.
    if (c.closed == ClosedGate::kNone) {
      PcStandIn pc;
      EXPECT_TRUE(pc.ConnectAndGreet(handset)) << "an open gate, yet the agent did not serve";
      pc.Close();
    }
    EXPECT_EQ(agent->WaitForExit(15s), 0);
  }

  // The single-instance gate, checked while a first agent serves: it must be reported and must
  // give back the running agent's pid.
  testsupport::TempHandset handset;
  auto first = test::StartAgent(handset);
  ASSERT_TRUE(first);
  PcStandIn pc;
  ASSERT_TRUE(pc.ConnectAndGreet(handset));
  platform::SetHandsetRoot(handset.root());
  int running = 0;
  EXPECT_EQ(FirstClosedGate(&running), ClosedGate::kSingleInstance);
  EXPECT_EQ(running, first->pid());
  pc.Close();
  EXPECT_EQ(first->WaitForExit(5s), 0);
  // Once the first agent has exited, its window must no longer count, so every gate reads open
  // again.
  EXPECT_EQ(FirstClosedGate(), ClosedGate::kNone) << "the ended agent still counts as running";
}

TEST(SingleInstance, SecondStartBringsTheFirstForwardAndEndsWithoutAPort) {
  testsupport::TempHandset handset;
  auto first = test::StartAgent(handset);
  ASSERT_TRUE(first);
  PcStandIn pc;
  ASSERT_TRUE(pc.ConnectAndGreet(handset));

  auto second = test::StartAgent(handset);
  ASSERT_TRUE(second);
  // The second start ends within 5 s, and the first agent's window ends up owning the foreground.
  EXPECT_EQ(second->WaitForExit(5s), 0);
  platform::SetHandsetRoot(handset.root());
  EXPECT_EQ(platform::ForegroundOwnerPid(), first->pid());

  // The first keeps serving: it still answers a close command, and only then ends.
  EXPECT_TRUE(first->Running());
  // Posts to the first agent's window, found by class and title. The check is that the first is
  // still serving because it answers this by ending.
  EXPECT_EQ(test::RunHandsetctl(handset, {"post", "DEVICEAGENT_CLASS", "Tavio", "273", "107", "0"}),
            0);
  EXPECT_EQ(first->WaitForExit(5s), 0);
}

TEST(SingleInstance, SecondStartWhileTheFirstWaitsForThePcDoesNotWaitForIt) {
  testsupport::TempHandset handset;
  auto first = test::StartAgent(handset);
  ASSERT_TRUE(first);
  // No PC yet: the first is inside its window's creation for up to 10 s.
  platform::SetHandsetRoot(handset.root());
  platform::DirectoryWindow window;
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // Polls every 10 ms, for at most 5 s, until the first agent's window exists, so the second start
  // meets an instance that is still waiting for its PC.
  while (!platform::Ok(platform::FindHandsetWindow("DEVICEAGENT_CLASS", nullptr, &window))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first never made its window";
    std::this_thread::sleep_for(10ms);
  }
  auto second = test::StartAgent(handset);
  ASSERT_TRUE(second);
  // 3 s is less than the first agent's wait for a PC, so an exit within it shows that the second
  // start did not block on the first.
  EXPECT_EQ(second->WaitForExit(3s), 0) << "bringing the first forward must not wait for it";
  PcStandIn pc;
  EXPECT_TRUE(pc.ConnectAndGreet(handset));
  pc.Close();
  EXPECT_EQ(first->WaitForExit(5s), 0);
}

TEST(SingleInstance, StartAfterAKilledAgentIsNotASecondInstance) {
  testsupport::TempHandset handset;
  auto killed = test::StartAgent(handset);
  ASSERT_TRUE(killed);
  {
    PcStandIn pc;
    ASSERT_TRUE(pc.ConnectAndGreet(handset));
    // The kill skips the agent's own clean-up, so its window entry is left behind.
    killed->Kill();
  }
  // Its entry is still there, unlocked.
  EXPECT_FALSE(std::filesystem::is_empty(handset.root() + "/run/windows"));

  auto next = test::StartAgent(handset);
  ASSERT_TRUE(next);
  PcStandIn pc;
  // Serving here shows that the left-behind entry was not taken for a running instance.
  EXPECT_TRUE(pc.ConnectAndGreet(handset)) << "the new agent took the killed one for running";
  pc.Close();
  EXPECT_EQ(next->WaitForExit(5s), 0);
}

}  // namespace
}  // namespace agent
