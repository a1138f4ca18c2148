#include "tools/pcsync/sync_keepalive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace pcsync {
namespace {

class SessionKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    agent = testsupport::StartDeviceAgent(handset, &error);
    ASSERT_TRUE(agent) << error;
    ASSERT_TRUE(client.Connect(handset.address())) << client.error();
    ASSERT_TRUE(client.Greet()) << client.error();
  }

  testsupport::TempHandset handset;
  std::unique_ptr<testsupport::AgentProcess> agent;
  SyncClient client;
};

// The agent ends a session after five seconds without a frame; local work that calls KeepAlive
// between its parts keeps the session for longer than that.
TEST_F(SessionKeeperTest, KeepsTheSessionThroughLongLocalWork) {
  SessionKeeper keeper(&client, std::chrono::milliseconds(1000));
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // a slow local step
    ASSERT_TRUE(keeper.KeepAlive()) << client.error();
  }
  EXPECT_GE(keeper.pings_sent(), 5);
  auto reply = keeper.Call(wire::kCommandNoOp);
  ASSERT_TRUE(reply) << "the session ended: " << client.error();
  EXPECT_TRUE(reply->ok());
  EXPECT_TRUE(client.Goodbye());
  EXPECT_EQ(agent->WaitForExit(std::chrono::seconds(5)), 0);
}

// Between exchanges that come often enough, nothing extra is sent.
TEST_F(SessionKeeperTest, SendsNothingWhileTheSessionIsBusy) {
  SessionKeeper keeper(&client);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(keeper.Call(wire::kCommandNoOp));
    ASSERT_TRUE(keeper.KeepAlive());
  }
  EXPECT_EQ(keeper.pings_sent(), 0);
  EXPECT_TRUE(client.Goodbye());
}

}  // namespace
}  // namespace pcsync
