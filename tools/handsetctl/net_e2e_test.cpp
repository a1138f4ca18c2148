// Runs the real `handsetctl net` against a connection of this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/connection_manager.h"
#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace handsetctl {
namespace {

// Returns 0 for every message; the window exists only as a target for posted status messages.
intptr_t Quiet(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

class NetCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    platform::RegisterWindowClass({"NetCommandTestClass", Quiet, false});
    platform::WindowSpec spec;
    spec.class_name = "NetCommandTestClass";
    window_ = platform::CreateHandsetWindow(spec);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    platform::DestroyHandsetWindow(window_);
    platform::UnregisterWindowClass("NetCommandTestClass");
  }

  int Run(const std::vector<std::string>& args) {
    testsupport::ProcessOptions options;
    options.program = HANDSET_HANDSETCTL_PATH;
    options.args = args;
    options.env["HANDSET_ROOT"] = handset_.root();
    std::string error;
    auto process = testsupport::AgentProcess::Start(options, &error);
    if (process == nullptr) return -1;
    return process->WaitForExit(std::chrono::seconds(10)).value_or(-1);
  }

  // Empties the queue repeatedly for up to about 5 seconds (1000 × 5 ms), keeping the first
  // parameter of each 0x464 message, and stops once count statuses have been seen.
  std::vector<uint32_t> Statuses(size_t count) {
    std::vector<uint32_t> seen;
    for (int i = 0; i < 1000 && seen.size() < count; ++i) {
      platform::WindowMessage m;
      while (platform::PeekMessage(&m, true)) {
        if (m.id == 0x464) seen.push_back(static_cast<uint32_t>(m.first));
      }
      if (seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
  }

  uint32_t Request() {
    platform::ConnectionRequest request;
    request.network = 1;
    request.window = window_;
    // Statuses for this request arrive as message 0x464, which Statuses filters on.
    request.message = 0x464;
    uint32_t handle = 0;
    EXPECT_EQ(platform::RequestConnection(request, &handle), platform::Result::kOk);
    return handle;
  }

  testsupport::TempHandset handset_;
  platform::WindowHandle window_ = nullptr;
};

TEST_F(NetCommandTest, DrivesALiveConnectionOfAnotherProcess) {
  // With outcome=none no status arrives by itself, so the first two statuses seen are the ones
  // that send and connect produced.
  ASSERT_EQ(Run({"net", "set", "outcome=none", "connect_after_ms=0"}), 0);
  uint32_t handle = Request();
  // The net command names a connection as "<pid>.<handle>" of the process that owns it.
  std::string name = std::to_string(getpid()) + "." + std::to_string(handle);

  EXPECT_EQ(Run({"net", "send", "0x25", name}), 0);
  EXPECT_EQ(Run({"net", "connect"}), 0);
  EXPECT_EQ(Statuses(2), (std::vector<uint32_t>{0x25, 0x10}));
  std::vector<platform::DialUpLink> links;
  ASSERT_EQ(platform::ListDialUpLinks(&links), platform::Result::kOk);
  EXPECT_EQ(links.size(), 1u);
  EXPECT_EQ(Run({"net", "list"}), 0);
  for (const char* action : {"suspend", "drop", "cancel", "fail"}) {
    EXPECT_EQ(Run({"net", action, name}), 0) << action;
  }
  // By the table in NetworkStatusName these are suspended, disconnected, connection cancelled and
  // connection failed, in the order the actions were sent.
  EXPECT_EQ(Statuses(4), (std::vector<uint32_t>{0x11, 0x20, 0x22, 0x21}));
  platform::ReleaseConnection(handle);
  // Once the handle is released no connection is live, so drop exits 1.
  EXPECT_EQ(Run({"net", "drop"}), 1) << "nothing is live";

  // outcome=0x21 makes a new request get 0x21 with no net command driving it.
  ASSERT_EQ(Run({"net", "set", "outcome=0x21"}), 0);
  handle = Request();
  EXPECT_EQ(Statuses(1), std::vector<uint32_t>{0x21});
  platform::ReleaseConnection(handle);

  // Each bad value exits 2, and the stored outcome stays 0x21, which the settings read below
  // confirms.
  EXPECT_EQ(Run({"net", "set", "outcome=later"}), 2);
  EXPECT_EQ(Run({"net", "set", "colour=red"}), 2);
  EXPECT_EQ(Run({"net", "send", "loud"}), 2);
  platform::NetworkSettings settings;
  std::string error;
  ASSERT_TRUE(platform::LoadNetworkSettings(&settings, &error)) << error;
  EXPECT_EQ(settings.outcome, 0x21u);
}

}  // namespace
}  // namespace handsetctl
