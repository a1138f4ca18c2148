/*
 * Drives DispatchFrame and SendReply in process. The reply-send hook captures each outgoing frame
 * in a list, and the process-end hook counts its calls. Each test dispatches checksummed requests
 * built here, then checks the header, payload and frame size of the one reply. The read-back tests
 * set a pending result directly and walk the boundary between a last piece and a full frame.
 */
#include "agent/protocol/dispatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "agent/content/transfer_state.h"
#include "agent/protocol/protocol_state.h"
#include "agent/protocol/reply_sender.h"
#include "agent/protocol/sync_session.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace agent {
namespace {

std::vector<std::vector<uint8_t>> g_sent;
int g_process_ends = 0;

// Returning the frame's size reports a complete send; the failed-send test swaps in a hook that
// returns -1.
long CaptureReply(std::span<const uint8_t> frame) {
  g_sent.emplace_back(frame.begin(), frame.end());
  return static_cast<long>(frame.size());
}

void CountProcessEnd(int) { ++g_process_ends; }

struct Sent {
  wire::FrameHeader header;
  std::vector<uint8_t> payload;  // what the frame carried
  size_t frame_size = 0;
};

// Status 0x5A5A is filler, since the dispatcher reads only the command and length of a request
// header.
std::vector<uint8_t> Request(uint16_t command, std::vector<uint8_t> payload = {}) {
  std::vector<uint8_t> frame(wire::kFrameOverhead + payload.size());
  wire::BuildFrameHeader(frame, command, static_cast<uint32_t>(payload.size()), 0x5A5A);
  std::copy(payload.begin(), payload.end(), frame.begin() + wire::kFrameHeaderSize);
  wire::AppendChecksum(frame, wire::kFrameHeaderSize + payload.size());
  return frame;
}

// The arguments follow the read-back payload order: end at offset 0, start at offset 4.
std::vector<uint8_t> Range(int32_t end, int32_t start) {
  std::vector<uint8_t> p(8);
  wire::WriteU32(p, 0, static_cast<uint32_t>(end));
  wire::WriteU32(p, 4, static_cast<uint32_t>(start));
  return p;
}

LongResult Pattern(size_t size) {
  LongResult r;
  EXPECT_TRUE(AllocateLongResult(size, &r));
  // Adding i / 251 keeps the bytes from repeating every 256 positions, so a piece taken from a
  // wrong offset would not compare equal.
  for (size_t i = 0; i < size; ++i) r.data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return r;
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProcessEndHook(CountProcessEnd);
    SetReplySendHook(CaptureReply);
    ResetSyncSessionForTesting();
    g_sent.clear();
    g_process_ends = 0;
  }
  void TearDown() override {
    ResetSyncSessionForTesting();
    SetReplySendHook(nullptr);
    SetProcessEndHook(nullptr);
  }

  // Dispatches one request and returns the single reply it sent.
  Sent Dispatch(const std::vector<uint8_t>& request) {
    g_sent.clear();
    DispatchFrame(request);
    EXPECT_EQ(g_sent.size(), 1u);
    Sent s;
    if (g_sent.empty()) return s;
    const std::vector<uint8_t>& f = g_sent.back();
    // Every reply must carry a valid checksum. The payload is whatever lies between the 8-byte
    // header and the checksum.
    EXPECT_TRUE(wire::VerifyChecksum(f, f.size()));
    s.header = wire::ParseFrameHeader(f);
    s.payload.assign(f.begin() + wire::kFrameHeaderSize, f.end() - wire::kFrameChecksumSize);
    s.frame_size = f.size();
    return s;
  }
};

TEST_F(DispatcherTest, GenericCommandsAnswerTheirFixedStatus) {
  struct Case {
    uint16_t command;
    std::vector<uint8_t> payload;
    uint16_t reply_command;
    int16_t status;
  };
  // 0x1301 answers -1 for a nonzero byte and -2 for a zero one, and answers -2 with no payload
  // because its entry needs one byte. 0x401 and 0x701 get -2 for payloads below their minimum.
  // Unknown codes, 0 included, get command 0 and status 0.
  const Case cases[] = {
      {0x101, {}, 0x101, -1},
      {0x301, {}, 0x301, -2},
      {0x501, {}, 0x501, -1},
      {0x502, {}, 0x502, -1},
      {0x1300, {}, 0x1300, -1},
      {0x1300, {1, 2, 3, 4}, 0x1300, -1},
      {0x1301, {1}, 0x1301, -1},
      {0x1301, {0}, 0x1301, -2},
      {0x1301, {}, 0x1301, -2},
      {0x401, {1, 2, 3}, 0x401, -2},
      {0x701, {1, 2, 3, 4, 5, 6, 7}, 0x701, -2},
      {0x9999, {}, 0, 0},
      {0x0000, {}, 0, 0},
  };
  for (const Case& c : cases) {
    Sent s = Dispatch(Request(c.command, c.payload));
    EXPECT_EQ(s.header.command, c.reply_command) << std::hex << c.command;
    EXPECT_EQ(static_cast<int16_t>(s.header.status), c.status) << std::hex << c.command;
    EXPECT_EQ(s.header.length, 0) << std::hex << c.command;
    EXPECT_EQ(s.frame_size, wire::kFrameOverhead) << std::hex << c.command;
  }
}

TEST_F(DispatcherTest, PlaylistUploadStartResetsTheTransferAndStoresTheSize) {
  Transfer().written_size = 77;
  Transfer().path = "\\Windows\\playlist.lst";
  // Read little-endian, the payload bytes give the 10000 checked below.
  Sent s = Dispatch(Request(0x401, {0x10, 0x27, 0, 0}));
  EXPECT_EQ(static_cast<int16_t>(s.header.status), -1);
  EXPECT_EQ(Transfer().expected_size, 10000u);
  EXPECT_EQ(Transfer().written_size, 0u);
  EXPECT_TRUE(Transfer().path.empty());
}

TEST_F(DispatcherTest, DisconnectSendsNothingAndEndsTheSession) {
  EXPECT_EQ(DispatchFrame(Request(0x17F)), SessionFlow::kEnd);
  EXPECT_TRUE(g_sent.empty());
  // The session, not the dispatcher, ends the process.
  EXPECT_EQ(g_process_ends, 0);
  EXPECT_FALSE(SyncEnding());
  // Two calls to EndSync end the process only once.
  EndSync();
  EndSync();
  EXPECT_EQ(g_process_ends, 1);
}

TEST_F(DispatcherTest, AFailedSendEndsTheSession) {
  SetReplySendHook([](std::span<const uint8_t>) -> long { return -1; });
  // A failed send ends the session but not the process; the next dispatch, with a working hook,
  // continues.
  EXPECT_EQ(DispatchFrame(Request(0x101)), SessionFlow::kEnd);
  EXPECT_EQ(g_process_ends, 0);
  SetReplySendHook(CaptureReply);
  EXPECT_EQ(DispatchFrame(Request(0x101)), SessionFlow::kContinue);
}

TEST_F(DispatcherTest, ReadBackWithoutPendingResultFails) {
  Sent s = Dispatch(Request(0x701, Range(100, 0)));
  EXPECT_EQ(static_cast<int16_t>(s.header.status), -2);
}

TEST_F(DispatcherTest, SmallResultReadBackFreesIt) {
  LongResult r = Pattern(100);
  std::vector<uint8_t> expected(r.data.get(), r.data.get() + 100);
  SetPendingResultForTesting(std::move(r));
  Sent s = Dispatch(Request(0x701, Range(100, 0)));
  EXPECT_EQ(s.header.command, 0x701);
  EXPECT_EQ(s.header.length, 100);
  EXPECT_EQ(s.payload, expected);
  EXPECT_FALSE(HasPendingResult());
  EXPECT_EQ(static_cast<int16_t>(Dispatch(Request(0x701, Range(100, 0))).header.status), -2);
}

TEST_F(DispatcherTest, BadRangesFailAndKeepThePendingResult) {
  SetPendingResultForTesting(Pattern(1000));
  struct Case {
    const char* defect;
    int32_t end, start;
  };
  // Each case trips one check in RunReadBack: a negative start, an end below the start (the
  // negative end included), or a start past the 1000-byte size.
  const Case cases[] = {
      {"NegativeStart", 100, -1},
      {"NegativeEnd", -5, 0},
      {"EndBeforeStart", 10, 20},
      {"StartBeyondEnd", 2000, 1001},
      {"HugeStart", 0x7FFFFFFF, 0x7FFFFFF0},
  };
  for (const Case& c : cases) {
    Sent s = Dispatch(Request(0x701, Range(c.end, c.start)));
    EXPECT_EQ(static_cast<int16_t>(s.header.status), -2) << c.defect;
    EXPECT_TRUE(HasPendingResult()) << c.defect;
  }
}

TEST_F(DispatcherTest, RangePastTheEndServesTheRestAsLastPiece) {
  LongResult r = Pattern(1000);
  std::vector<uint8_t> tail(r.data.get() + 900, r.data.get() + 1000);
  SetPendingResultForTesting(std::move(r));
  // The end is clamped to the 1000-byte result, so the 100 bytes from 900 fit in one frame and
  // form the last piece.
  Sent s = Dispatch(Request(0x701, Range(0x7FFFFFFF, 900)));
  EXPECT_EQ(s.header.length, 100);
  EXPECT_EQ(s.payload, tail);
  EXPECT_FALSE(HasPendingResult());
}

TEST_F(DispatcherTest, FullPieceKeepsThePendingResultAndReadsLength40958) {
  LongResult r = Pattern(100000);
  std::vector<uint8_t> all(r.data.get(), r.data.get() + 100000);
  SetPendingResultForTesting(std::move(r));
  // 40950 bytes plus 10 of overhead is not below the 40960 capacity, so this is a full frame whose
  // length reads capacity - 2.
  Sent s = Dispatch(Request(0x701, Range(40950, 0)));
  EXPECT_EQ(s.frame_size, wire::kFrameCapacity);
  EXPECT_EQ(s.header.length, 40958);
  EXPECT_EQ(s.payload, std::vector<uint8_t>(all.begin(), all.begin() + 40950));
  EXPECT_TRUE(HasPendingResult());
  // A range past the end that still holds 40950 bytes or more is served full.
  s = Dispatch(Request(0x701, Range(200000, 40950)));
  EXPECT_EQ(s.frame_size, wire::kFrameCapacity);
  EXPECT_TRUE(HasPendingResult());
  // From 81900 only 18100 bytes remain, which fit in one frame, so this piece is the last.
  s = Dispatch(Request(0x701, Range(200000, 81900)));
  EXPECT_EQ(s.header.length, 100000 - 81900);
  EXPECT_EQ(s.payload, std::vector<uint8_t>(all.begin() + 81900, all.end()));
  EXPECT_FALSE(HasPendingResult());
}

TEST_F(DispatcherTest, RangeOf40949BytesIsTheLastPiece) {
  SetPendingResultForTesting(Pattern(50000));
  // 40949 + 10 = 40959 is below the capacity, so a frame one byte short of full already counts as
  // the last piece.
  Sent s = Dispatch(Request(0x701, Range(40949, 0)));
  EXPECT_EQ(s.header.length, 40949);
  EXPECT_EQ(s.frame_size, wire::kFrameCapacity - 1);
  EXPECT_FALSE(HasPendingResult());
}

// The first reply of a long result: `length` is the size modulo 65536, the frame holds at most
// 40950 payload bytes.
TEST_F(DispatcherTest, SendReplyClampsLongResultsToAFullFrame) {
  struct Case {
    size_t result_size;
    uint16_t length;
    size_t frame_size;
  };
  const Case cases[] = {
      {100, 100, 110},
      {40950, 40950, wire::kFrameCapacity},
      {40951, 40951, wire::kFrameCapacity},
      {50000, 50000, wire::kFrameCapacity},
      {70000, 70000 - 65536, wire::kFrameCapacity},
  };
  for (const Case& c : cases) {
    g_sent.clear();
    wire::BuildFrameHeader(ReplyBuffer(), 0x1200, 0, -1);
    // SendReply fills in the length from this size and adds the checksum. 70000 exceeds 65535 and
    // so reads 70000 - 65536 = 4464.
    SendReply(wire::kFrameHeaderSize + c.result_size);
    ASSERT_EQ(g_sent.size(), 1u);
    const std::vector<uint8_t>& f = g_sent.back();
    EXPECT_EQ(f.size(), c.frame_size) << c.result_size;
    EXPECT_EQ(wire::ParseFrameHeader(f).length, c.length) << c.result_size;
    EXPECT_TRUE(wire::VerifyChecksum(f, f.size())) << c.result_size;
  }
}

}  // namespace
}  // namespace agent
