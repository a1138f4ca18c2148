// The real DeviceAgent on a temp handset, driven through the client library over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/sync_client.h"

namespace pcsync {
namespace {

using std::chrono::milliseconds;

// Turns a brace list into a byte vector, for payloads and for comparing raw replies byte by byte.
std::vector<uint8_t> Literal(std::initializer_list<uint8_t> bytes) { return bytes; }

// handset_ is declared first so it is destroyed last, after the client and the agent process that
// use it.
class AgentSessionTest : public ::testing::Test {
 protected:
  void StartAgent() {
    std::string error;
    agent_ = testsupport::StartDeviceAgent(handset_, &error);
    ASSERT_TRUE(agent_) << error;
  }
  void Connect() {
    ASSERT_TRUE(client_.Connect(handset_.address(), kDefaultPort, 1000, 50)) << client_.error();
  }
  void StartAndGreet() {
    StartAgent();
    Connect();
    ASSERT_TRUE(client_.Greet()) << client_.error();
  }
  // The session still answers.
  void ExpectPingAnswered(const char* after) {
    auto reply = client_.Call(0x101);
    ASSERT_TRUE(reply) << after << ": " << client_.error();
    EXPECT_EQ(reply->status, wire::kStatusSuccess) << after;
  }
  // Stops this check when the agent has not exited within `within`; otherwise its exit code must
  // be 0.
  void ExpectExitCode0(milliseconds within) {
    std::optional<int> code = agent_->WaitForExit(within);
    ASSERT_TRUE(code) << "DeviceAgent still runs after " << within.count() << " ms";
    EXPECT_EQ(*code, 0);
  }

  testsupport::TempHandset handset_;
  std::unique_ptr<testsupport::AgentProcess> agent_;
  SyncClient client_;
};

TEST_F(AgentSessionTest, HandshakeIsTheFixed26BytesWhateverTheGreeting) {
  StartAgent();
  Connect();
  const std::string greeting = "any text at all";
  // Sends arbitrary greeting bytes as they are; the agent still answers with the same 26 bytes,
  // read without framing.
  ASSERT_TRUE(client_.SendRaw(
      std::span(reinterpret_cast<const uint8_t*>(greeting.data()), greeting.size())));
  auto answer = client_.ReadExactly(26);
  ASSERT_TRUE(answer) << client_.error();
  EXPECT_EQ(std::string(answer->begin(), answer->end()),
            std::string("*QRV*DEVICEAGENT:ON:0318P\0", 26));
  ExpectPingAnswered("handshake");
  ASSERT_TRUE(client_.Goodbye()) << client_.error();
  ExpectExitCode0(milliseconds(3000));
}

TEST_F(AgentSessionTest, RequestSplitOverSeveralSegmentsIsAssembled) {
  StartAndGreet();
  std::vector<uint8_t> request = BuildRequest(0x1301, Literal({0x01}));
  // Pieces of 3, 4 and 2 bytes, then the rest; the first is shorter than the 8-byte frame header.
  const size_t cuts[] = {0, 3, 7, 9, request.size()};  // a first piece shorter than the header
  for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
    ASSERT_TRUE(client_.SendRaw(std::span(request).subspan(cuts[i], cuts[i + 1] - cuts[i])));
    // Spaces the sends so the pieces reach the agent at separate times.
    std::this_thread::sleep_for(milliseconds(60));
  }
  auto reply = client_.ReadFrame();
  ASSERT_TRUE(reply) << client_.error();
  EXPECT_EQ(reply->command, 0x1301);
  EXPECT_EQ(reply->status, wire::kStatusSuccess);
}

TEST_F(AgentSessionTest, TwoRequestsInOneSegmentAnswerTheFirstOnly) {
  StartAndGreet();
  std::vector<uint8_t> both = BuildRequest(0x1301, Literal({0x00}));
  std::vector<uint8_t> second = BuildRequest(0x101, {});
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_TRUE(client_.SendRaw(both));
  auto reply = client_.ReadFrame();
  ASSERT_TRUE(reply) << client_.error();
  EXPECT_EQ(reply->command, 0x1301);
  EXPECT_EQ(reply->status, wire::kStatusFailure);
  // A short timeout shows the second request goes unanswered; the long one is restored so the ping
  // that follows is not cut off.
  client_.set_reply_timeout_ms(300);
  EXPECT_FALSE(client_.ReadFrame()) << "the second request of the segment was answered";
  client_.set_reply_timeout_ms(10000);
  ExpectPingAnswered("two requests in one segment");
}

TEST_F(AgentSessionTest, BadMagicAndBadChecksumAreAnsweredAndTheConnectionKept) {
  StartAndGreet();
  // A raw ten-byte frame the agent must reject as bad magic; its answer is read as raw bytes too.
  ASSERT_TRUE(client_.SendRaw(Literal({0x17, 1, 1, 0, 0, 0, 0, 0xFF, 0, 0})));
  auto bad_magic = client_.ReadExactly(10);
  ASSERT_TRUE(bad_magic) << client_.error();
  EXPECT_EQ(*bad_magic, Literal({0x16, 0, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xEF, 0x6F}));
  ExpectPingAnswered("bad magic");

  std::vector<uint8_t> corrupted = BuildRequest(0x1300, Literal({1, 2, 3, 4}));
  // Index 9 lies past the 8-byte header, inside the payload 1, 2, 3, 4, so the header still parses
  // but the checksum no longer matches; the reply keeps the command 0x1300.
  corrupted[9] ^= 0x40;
  ASSERT_TRUE(client_.SendRaw(corrupted));
  auto bad_checksum = client_.ReadFrame();
  ASSERT_TRUE(bad_checksum) << client_.error();
  EXPECT_EQ(bad_checksum->command, 0x1300);
  EXPECT_EQ(bad_checksum->status, wire::kStatusBadChecksum);
  ExpectPingAnswered("bad checksum");
}

TEST_F(AgentSessionTest, LengthBeyondTheReceiveCapacityIsAnsweredOnceThenTheSessionEnds) {
  StartAndGreet();
  std::vector<uint8_t> header(8);
  // Only a header goes out, announcing 40951 payload bytes that are never sent; the agent answers
  // with command 0 and bad magic, then closes.
  wire::BuildFrameHeader(header, 0x1012, 40951, 0);
  ASSERT_TRUE(client_.SendRaw(header));
  auto reply = client_.ReadFrame();
  ASSERT_TRUE(reply) << client_.error();
  EXPECT_EQ(reply->command, 0);
  EXPECT_EQ(reply->status, wire::kStatusBadMagic);
  EXPECT_TRUE(client_.WaitForClose(3000));
  ExpectExitCode0(milliseconds(3000));
}

TEST_F(AgentSessionTest, DisconnectGetsNoReplyAndEndsWithExitCode0) {
  StartAndGreet();
  ASSERT_TRUE(client_.SendRaw(BuildRequest(0x17F, {})));
  client_.set_reply_timeout_ms(3000);
  // No reply comes; the read fails because the agent closed the connection.
  EXPECT_FALSE(client_.ReadFrame());
  EXPECT_EQ(client_.error_kind(), ClientError::kClosed);
  ExpectExitCode0(milliseconds(3000));
}

TEST_F(AgentSessionTest, FiveSecondsOfSilenceEndTheSession) {
  StartAndGreet();
  ExpectPingAnswered("start");
  // After the ping nothing is sent; the agent must close within 9000 ms and then exit.
  EXPECT_TRUE(client_.WaitForClose(9000));
  ExpectExitCode0(milliseconds(2000));
}

TEST_F(AgentSessionTest, NoPcWithinTenSecondsEndsTheAgent) {
  StartAgent();
  // No connection is made at all; the agent must end by itself.
  ExpectExitCode0(milliseconds(14000));
}

TEST_F(AgentSessionTest, PcThatNeverGreetsEndsTheAgent) {
  StartAgent();
  Connect();
  // Connected but never greeted, the agent closes the connection and exits.
  EXPECT_TRUE(client_.WaitForClose(14000));
  ExpectExitCode0(milliseconds(2000));
}

TEST_F(AgentSessionTest, TwoSessionsBackToBackOnTheSameAddress) {
  // Each pass replaces agent_ with a fresh process and reconnects client_ on the same address and
  // port, so the second agent must accept where the first one did.
  for (int session = 0; session < 2; ++session) {
    StartAndGreet();
    ExpectPingAnswered(session == 0 ? "first session" : "second session");
    ASSERT_TRUE(client_.Goodbye()) << client_.error();
    ExpectExitCode0(milliseconds(3000));
  }
}

}  // namespace
}  // namespace pcsync
