// The sync frame: an 8-byte header, up to 40950 payload bytes and a 2-byte FCS-16 (CRC-16/X.25)
// checksum, low byte first. Header fields are copied one by one at fixed offsets, little-endian:
//   0 magic 0x16 | 1 command u16 | 3 length u16 | 5 status s16 | 7 tail 0xFF | 8 payload
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "agent/protocol/wire/coding.h"

namespace wire {

constexpr uint8_t kFrameMagic = 0x16;
constexpr uint8_t kFrameTail = 0xFF;
constexpr size_t kFrameHeaderSize = 8;
constexpr size_t kFrameChecksumSize = 2;
constexpr size_t kFrameOverhead = kFrameHeaderSize + kFrameChecksumSize;
// Whole frame including the checksum; the buffers on both sides hold this much.
constexpr size_t kFrameCapacity = 40960;
constexpr size_t kMaxFramePayload = kFrameCapacity - kFrameOverhead;  // 40950
// Buffers are allocated with this much slack beyond their capacity.
constexpr size_t kFrameBufferSlack = 16;

// Running the FCS over a frame together with its own checksum bytes leaves this value.
constexpr uint16_t kFcsGoodResidue = 0xF0B8;
constexpr uint16_t kFcsInitial = 0xFFFF;

struct FrameHeader {
  uint8_t magic = 0;
  uint16_t command = 0;
  uint16_t length = 0;
  uint16_t status = 0;  // read as int16_t where the sign matters
  uint8_t tail = 0;
};

// REQUIRES: frame.size() >= 8. Writes magic, the low 16 bits of each value, and the tail.
void BuildFrameHeader(std::span<uint8_t> frame, uint32_t command, uint32_t length, int32_t status);

// REQUIRES: frame.size() >= 8. Copies the five fields out; checks nothing.
FrameHeader ParseFrameHeader(std::span<const uint8_t> frame);

// Continues the FCS-16 register over `bytes` (no final complement).
uint16_t UpdateFcs16(uint16_t fcs, std::span<const uint8_t> bytes);

// The checksum as sent: the complement of the register after `bytes`.
uint16_t FrameChecksum(std::span<const uint8_t> bytes);

// REQUIRES: frame.size() >= n + 2. Stores the checksum of the first n bytes at offset n, low byte
// first; returns n + 2.
size_t AppendChecksum(std::span<uint8_t> frame, size_t n);

// True when the first n bytes (the frame with its two checksum bytes) leave the good residue.
// REQUIRES: frame.size() >= n.
bool VerifyChecksum(std::span<const uint8_t> frame, size_t n);

}  // namespace wire
