/*
 * Checks the frame functions against fixed values. The checksum is tested against the CRC-16/X.25
 * check value and against a bit-by-bit reference, and header-only replies against literal byte
 * sequences. It also checks the good residue, the detection of every single-bit error, the header
 * round trip and the little-endian field helpers from coding.h.
 */
#include "agent/protocol/wire/frame_format.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

namespace wire {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Builds a reply with no payload: the 8 header bytes with a length of 0, then the checksum over
// them at offset 8, 10 bytes in all.
std::vector<uint8_t> HeaderOnlyFrame(uint16_t command, int32_t status) {
  std::vector<uint8_t> frame(kFrameOverhead);
  BuildFrameHeader(frame, command, 0, status);
  EXPECT_EQ(AppendChecksum(frame, kFrameHeaderSize), kFrameOverhead);
  return frame;
}

TEST(FrameChecksum, MatchesTheCrc16X25CheckValue) {
  // 0x906E is the standard check value of CRC-16/X.25 over the ASCII digits 1 to 9, complement
  // included.
  EXPECT_EQ(FrameChecksum(Bytes("123456789")), 0x906E);
}

// The eight-bytes-a-step loop against the polynomial computed bit by bit, for every length and
// start offset that exercises the tail loop and the table seams.
TEST(FrameChecksum, AgreesWithABitwiseReferenceAtEveryLengthAndOffset) {
  // Shifts the register right one bit at a time and XORs in the reflected polynomial 0x8408
  // whenever a set low bit falls out; no table and no final complement, so it compares directly
  // with UpdateFcs16.
  auto bitwise = [](uint16_t fcs, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      fcs ^= p[i];
      for (int bit = 0; bit < 8; ++bit) fcs = (fcs & 1) ? (fcs >> 1) ^ 0x8408 : fcs >> 1;
    }
    return fcs;
  };
  std::vector<uint8_t> data(300);
  uint32_t seed = 12345;
  // A fixed seed and a linear congruential step give the same 300 bytes on every run, so a failure
  // names a repeatable offset and length.
  for (uint8_t& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  // Offsets 0 to 8 move the start across a whole eight-byte step, and lengths start at 0, so the
  // empty span must also leave kFcsInitial unchanged.
  for (size_t offset = 0; offset < 9; ++offset) {
    for (size_t n = 0; n + offset <= 200; ++n) {
      std::span<const uint8_t> piece(data.data() + offset, n);
      EXPECT_EQ(UpdateFcs16(kFcsInitial, piece), bitwise(kFcsInitial, piece.data(), n))
          << "offset " << offset << " length " << n;
    }
  }
}

TEST(FrameChecksum, HeaderOnlyRepliesAreTheLiteralFrames) {
  struct Case {
    const char* what;
    uint16_t command;
    int32_t status;
    std::vector<uint8_t> wire;
  };
  const Case cases[] = {
      {"0x101 success", 0x101, -1, {0x16, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x0F, 0x68}},
      {"unknown command", 0, 0, {0x16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC2, 0xCA}},
      {"bad magic", 0, -10, {0x16, 0x00, 0x00, 0x00, 0x00, 0xF6, 0xFF, 0xFF, 0xEF, 0x6F}},
  };
  // Each frame is compared byte for byte, checksum included, so any change in field order, byte
  // order or checksum byte order shows here.
  for (const Case& c : cases) EXPECT_EQ(HeaderOnlyFrame(c.command, c.status), c.wire) << c.what;
}

TEST(FrameChecksum, VerifiesOwnFramesAndRejectsEverySingleBitFlip) {
  std::vector<uint8_t> frame(kFrameOverhead + 5);
  BuildFrameHeader(frame, 0x1301, 5, 0);
  for (size_t i = 0; i < 5; ++i) frame[kFrameHeaderSize + i] = static_cast<uint8_t>(0xA0 + i);
  // The checksum covers the 13 bytes of header and payload and goes at offset 13, filling the
  // 15-byte vector exactly.
  AppendChecksum(frame, kFrameHeaderSize + 5);
  ASSERT_TRUE(VerifyChecksum(frame, frame.size()));
  // Running the register over the frame with its own checksum bytes ends at the fixed residue,
  // which is what VerifyChecksum tests for.
  EXPECT_EQ(UpdateFcs16(kFcsInitial, frame), kFcsGoodResidue);
  // Flips each of the 120 bits in turn and restores it before the next, so each failed
  // verification comes from exactly one flipped bit.
  for (size_t bit = 0; bit < frame.size() * 8; ++bit) {
    frame[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(VerifyChecksum(frame, frame.size())) << "bit " << bit;
    frame[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
  }
}

TEST(FrameHeader, ParseReadsBackWhatBuildWrote) {
  std::vector<uint8_t> frame(kFrameHeaderSize);
  // The status -13 is kept as its low 16 bits in two's complement, and reading it back through
  // int16_t restores the sign.
  BuildFrameHeader(frame, 0x11201, 0x1C350, -13);  // high bits beyond 16 are dropped
  const FrameHeader h = ParseFrameHeader(frame);
  EXPECT_EQ(h.magic, kFrameMagic);
  EXPECT_EQ(h.command, 0x1201);
  EXPECT_EQ(h.length, 0xC350);
  EXPECT_EQ(static_cast<int16_t>(h.status), -13);
  EXPECT_EQ(h.tail, kFrameTail);
  // The status sits at offsets 5 and 6, low byte first: -13 is 0xFFF3, giving 0xF3 and then 0xFF.
  EXPECT_EQ(frame[5], 0xF3);
  EXPECT_EQ(frame[6], 0xFF);
}

TEST(LittleEndianFields, RoundTripAtOffsets) {
  std::vector<uint8_t> bytes(7);
  // Writes the 32-bit value at the odd offset 3 before the 16-bit one at 0 to show that each
  // touches only its own bytes; byte 2 stays zero.
  WriteU32(bytes, 3, 0x89ABCDEF);
  WriteU16(bytes, 0, 0x1234);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x34, 0x12, 0, 0xEF, 0xCD, 0xAB, 0x89}));
  EXPECT_EQ(ReadU32(bytes, 3), 0x89ABCDEFu);
  EXPECT_EQ(ReadU16(bytes, 0), 0x1234);
}

}  // namespace
}  // namespace wire
