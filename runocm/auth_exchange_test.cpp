// The network part of an authorisation against the real local authorisation server.
#include "runocm/auth_exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "runocm/auth_server_fixture.h"
#include "runocm/portal_answer.h"

namespace runocm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kRequest = ComposeAuthRequest("auth.local", "QRV TEST UA");

TEST(AuthExchange, SendsTheRequestAndReadsTheAnswer) {
  AuthServer server;
  ASSERT_TRUE(server.Start({"--cookie", "RUNO_ID=1; domain=portal.test", "--version", "1.0"}));
  AuthStop stop;
  AuthExchange x = RunAuthExchange(server.address(), kRequest, stop);
  EXPECT_EQ(x.outcome, ExchangeOutcome::kAnswered);
  EXPECT_EQ(x.answer,
            "HTTP/1.0 200 OK\r\nSet-Cookie: RUNO_ID=1; domain=portal.test\r\nVER: 1.0\r\n\r\n");
  EXPECT_EQ(server.Requests(), kRequest);
}

TEST(AuthExchange, AnswerEndsWithinTheBuffer) {
  struct Case {
    std::vector<std::string> args;
    size_t at_most;
  } cases[] = {
      // Three reads of 342 bytes would be 1026: the last is capped to the room left.
      {{"--body-bytes", "5000"}, kAuthBufferSize - 1},
      // A byte at a time: three reads take only the first bytes.
      {{"--trickle-ms", "200"}, 3 * kReadBytes},
  };
  for (const Case& c : cases) {
    AuthServer server;
    ASSERT_TRUE(server.Start(c.args));
    AuthStop stop;
    AuthExchange x = RunAuthExchange(server.address(), kRequest, stop);
    ASSERT_EQ(x.outcome, ExchangeOutcome::kAnswered) << c.args[0];
    EXPECT_LE(x.answer.size(), c.at_most) << c.args[0];
    EXPECT_FALSE(x.answer.empty()) << c.args[0];
    std::string full = "HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'x');
    EXPECT_TRUE(full.starts_with(x.answer)) << c.args[0] << ": " << x.answer;
    if (c.args[0] == "--trickle-ms") {
      EXPECT_LT(x.answer.size(), 19u) << "only three reads";
    }
  }
}

TEST(AuthExchange, FailuresOfTheNetwork) {
  struct Case {
    const char* mode;
    ExchangeOutcome outcome;
  } cases[] = {
      {"close", ExchangeOutcome::kAnswered},  // an empty answer, status 0
      {"reset", ExchangeOutcome::kNetworkFailed},
  };
  for (const Case& c : cases) {
    AuthServer server;
    ASSERT_TRUE(server.Start({"--mode", c.mode}));
    AuthStop stop;
    AuthExchange x = RunAuthExchange(server.address(), kRequest, stop);
    EXPECT_EQ(x.outcome, c.outcome) << c.mode;
    EXPECT_EQ(x.answer, "") << c.mode;
  }
  // Nobody listens on this address.
  AuthStop stop;
  EXPECT_EQ(RunAuthExchange(testsupport::UniqueLoopbackAddress(), kRequest, stop).outcome,
            ExchangeOutcome::kNetworkFailed);
}

TEST(AuthExchange, TheStopEndsAWaitAtOnce) {
  AuthServer server;
  ASSERT_TRUE(server.Start({"--mode", "silent"}));
  AuthStop stop;
  AuthExchange x;
  std::thread exchange([&] { x = RunAuthExchange(server.address(), kRequest, stop); });
  // Raised once the request has arrived, while the thread waits for an answer.
  for (int i = 0; i < 600 && server.Requests().empty(); ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_EQ(server.Requests(), kRequest);
  stop.Raise();
  exchange.join();
  EXPECT_EQ(x.outcome, ExchangeOutcome::kStopped);
  EXPECT_FALSE(stop.Pause(milliseconds(60000))) << "a raised stop ends every pause";
}

}  // namespace
}  // namespace runocm
