// Starts the real authserver on a loopback address of its own and talks to it with a plain
// socket client.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/authserver/answer.h"

namespace authserver {
namespace {
namespace fs = std::filesystem;

// The request the portal library sends.
constexpr char kRequest[] =
    "GET http://localhost/ HTTP/1.0\r\nUser-Agent: QRV TEST AGENT 1.0\r\n\r\n";

// What the client saw of one connection; connected stays false when no connect attempt succeeded.
struct Exchange {
  bool connected = false;
  std::string answer;
  int reads = 0;            // receives that delivered bytes
  bool reset = false;       // the connection ended with a reset
  bool still_open = false;  // no end of the answer within the wait
};

class AuthServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "authserver-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Dropping the process kills and reaps a server still running before its folder is removed.
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts the server for one connection with `args`.
  void Start(std::vector<std::string> args) {
    // Each start takes a new address, so a server left from an earlier case cannot be the one that
    // answers.
    address_ = testsupport::UniqueLoopbackAddress();
    // --count 1 makes the server end after one connection, which lets the tests expect exit code
    // 0.
    args.insert(args.end(), {"--address", address_, "--count", "1", "--quiet"});
    std::string error;
    // Assigning destroys any previous server object, which kills it if it still runs.
    server_ = testsupport::AgentProcess::Start({HANDSET_AUTHSERVER_PATH, args, {}}, &error);
    ASSERT_NE(server_, nullptr) << error;
  }

  // Sends the request and collects the answer until the server ends it or `wait_ms` of silence.
  Exchange Ask(int wait_ms = 10000) {
    Exchange x;
    platform::Socket client;
    // Up to 100 tries, 50 ms apart, since the server may not be listening yet just after it
    // starts.
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (platform::ConnectTcp(address_, 7060, 1000, &client) == platform::Result::kOk) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!client.valid()) return x;
    x.connected = true;
    std::string request = kRequest;
    platform::SendAll(client,
                      std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size()));
    uint8_t chunk[65536];
    for (;;) {
      // No data within wait_ms counts as still open, which is what silent mode is checked by.
      if (platform::WaitReadable(client, wait_ms) != platform::WaitResult::kReadable) {
        x.still_open = true;
        break;
      }
      ssize_t n = recv(client.descriptor(), chunk, sizeof chunk, 0);
      // A reset shows as ECONNRESET; an orderly close shows as a zero-byte receive.
      if (n < 0 && errno == ECONNRESET) x.reset = true;
      if (n <= 0) break;
      x.answer.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
      ++x.reads;
    }
    return x;
  }

  std::string dir_;
  std::string address_;
  std::unique_ptr<testsupport::AgentProcess> server_;
};

TEST_F(AuthServerTest, AnswersAsAsked) {
  struct Case {
    std::vector<std::string> args;
    std::string answer;
  };
  // A status with no phrase of its own, such as 497, gets "Portal Status"; --header lines come
  // after the VER line exactly as given; close mode ends without a byte and without a reset.
  const Case cases[] = {
      {{"--cookie", "RUNO_ID=abc; path=/; domain=.example.com", "--cookie", "SESSION=2",
        "--version", "1.2.3"},
       "HTTP/1.0 200 OK\r\nSet-Cookie: RUNO_ID=abc; path=/; domain=.example.com\r\n"
       "Set-Cookie: SESSION=2\r\nVER: 1.2.3\r\n\r\n"},
      {{"--status", "497"}, "HTTP/1.0 497 Portal Status\r\n\r\n"},
      {{"--status", "498"}, "HTTP/1.0 498 Portal Status\r\n\r\n"},
      {{"--status", "302", "--header", "Location: http://elsewhere/"},
       "HTTP/1.0 302 Found\r\nLocation: http://elsewhere/\r\n\r\n"},
      {{"--header", "VER: 0.9", "--header", "set-cookie: late=1"},
       "HTTP/1.0 200 OK\r\nVER: 0.9\r\nset-cookie: late=1\r\n\r\n"},
      {{"--mode", "close"}, ""},
  };
  for (const Case& c : cases) {
    Start(c.args);
    Exchange x = Ask();
    ASSERT_TRUE(x.connected) << c.args[0];
    EXPECT_EQ(x.answer, c.answer) << c.args[0];
    EXPECT_FALSE(x.reset || x.still_open) << c.args[0];
    // Each server ends after its one connection with 0.
    EXPECT_EQ(server_->WaitForExit(std::chrono::seconds(10)), 0);
  }
}

TEST_F(AuthServerTest, RecordsTheExactRequest) {
  const std::string record = dir_ + "/requests.bin";
  Start({"--record", record});
  ASSERT_TRUE(Ask().connected);
  ASSERT_EQ(server_->WaitForExit(std::chrono::seconds(10)), 0);
  std::ifstream in(record, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kRequest);
}

TEST_F(AuthServerTest, RawBytesSlowlyAndAtLength) {
  const std::string raw = dir_ + "/answer.txt";
  // Not well-formed HTTP, with no space after the version and no blank line; it must arrive
  // unchanged.
  std::ofstream(raw, std::ios::binary) << "HTTP/1.0200 no blank\r\nVER:1\r\n";
  Start({"--raw", raw, "--trickle-ms", "2"});
  Exchange slow = Ask();
  EXPECT_EQ(slow.answer, "HTTP/1.0200 no blank\r\nVER:1\r\n");
  // With --trickle-ms the bytes arrive spread over several receives.
  EXPECT_GT(slow.reads, 1) << "a byte at a time";

  Start({"--body-bytes", "102400"});
  Exchange big = Ask();
  const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
  // The head is 19 bytes, so 102419 bytes arrive in all, more than one 65536-byte receive.
  EXPECT_EQ(big.answer.size(), head.size() + 102400);
  EXPECT_TRUE(big.answer.starts_with(head));
}

TEST_F(AuthServerTest, ResetsOrStaysSilent) {
  Start({"--mode", "reset"});
  Exchange reset = Ask();
  EXPECT_TRUE(reset.reset);
  EXPECT_EQ(reset.answer, "");

  Start({"--mode", "silent"});
  // A 300 ms wait is enough to see that nothing arrives while the connection stays up.
  Exchange silent = Ask(300);
  EXPECT_TRUE(silent.still_open);
  EXPECT_EQ(silent.answer, "");
}

TEST_F(AuthServerTest, AClientThatStopsReadingNeverHoldsTheServerPastItsStop) {
  // More than the loopback socket buffers hold, so the answer waits for a reader.
  Start({"--body-bytes", std::to_string(64 << 20)});
  platform::Socket client;
  for (int attempt = 0; attempt < 100 && !client.valid(); ++attempt) {
    if (platform::ConnectTcp(address_, 7060, 1000, &client) != platform::Result::kOk) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_TRUE(client.valid());
  std::string request = kRequest;
  platform::SendAll(client,
                    std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size()));
  // Waiting for the first bytes makes sure the server is inside its answer when the signal comes.
  ASSERT_EQ(platform::WaitReadable(client, 10000), platform::WaitResult::kReadable);
  ASSERT_EQ(kill(server_->pid(), SIGTERM), 0);
  EXPECT_EQ(server_->WaitForExit(std::chrono::seconds(5)), 0) << "the stop ends the answer";
}

TEST(AuthServerAnswer, EscapedShowsEveryByte) {
  // The 14 bytes traced: CR and tab become \r and \t, LF becomes \n plus a real line break, the
  // backslash doubles, and 0x01 and 0xff become \x01 and \xff.
  EXPECT_EQ(Escaped(std::string("GET /\r\nA:\tb\\\x01\xff", 14)),
            "GET /\\r\\n\nA:\\tb\\\\\\x01\\xff");
}

}  // namespace
}  // namespace authserver
