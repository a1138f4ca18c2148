#include "agent/protocol/wire/frame_format.h"

#include <array>

namespace wire {
namespace {

// The published FCS-16 table of the bit-reflected CCITT polynomial (0x8408).
constexpr std::array<uint16_t, 256> MakeFcsTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0x8408u : v >> 1;
    table[i] = static_cast<uint16_t>(v);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kFcsTable = MakeFcsTable();
static_assert(kFcsTable[1] == 0x1189 && kFcsTable[2] == 0x2312 && kFcsTable[3] == 0x329B &&
              kFcsTable[255] == 0x0F78);

// Eight tables let one step take eight bytes, still one lookup per byte: table k holds the
// effect of a byte followed by k zero bytes. A full frame costs a quarter of the byte-at-a-time
// loop's time, which is most of the agent's work when the pacing pause is off.
using FcsSliceTables = std::array<std::array<uint16_t, 256>, 8>;
constexpr FcsSliceTables MakeFcsSliceTables() {
  FcsSliceTables tables{};
  tables[0] = kFcsTable;
  for (size_t k = 1; k < tables.size(); ++k) {
    for (size_t i = 0; i < 256; ++i) {
      const uint16_t prev = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>((prev >> 8) ^ kFcsTable[prev & 0xFF]);
    }
  }
  return tables;
}
constexpr FcsSliceTables kFcsSlices = MakeFcsSliceTables();

}  // namespace

void BuildFrameHeader(std::span<uint8_t> frame, uint32_t command, uint32_t length, int32_t status) {
  frame[0] = kFrameMagic;
  WriteU16(frame, 1, static_cast<uint16_t>(command));
  WriteU16(frame, 3, static_cast<uint16_t>(length));
  WriteU16(frame, 5, static_cast<uint16_t>(status));
  frame[7] = kFrameTail;
}

FrameHeader ParseFrameHeader(std::span<const uint8_t> frame) {
  FrameHeader header;
  header.magic = frame[0];
  header.command = ReadU16(frame, 1);
  header.length = ReadU16(frame, 3);
  header.status = ReadU16(frame, 5);
  header.tail = frame[7];
  return header;
}

uint16_t UpdateFcs16(uint16_t fcs, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  const FcsSliceTables& t = kFcsSlices;
  for (; n >= 8; n -= 8, p += 8) {
    const unsigned low = (fcs ^ p[0]) & 0xFFu;
    const unsigned high = ((fcs >> 8) ^ p[1]) & 0xFFu;
    fcs = static_cast<uint16_t>(t[7][low] ^ t[6][high] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; n > 0; --n, ++p) fcs = static_cast<uint16_t>((fcs >> 8) ^ kFcsTable[(fcs ^ *p) & 0xFF]);
  return fcs;
}

uint16_t FrameChecksum(std::span<const uint8_t> bytes) {
  return static_cast<uint16_t>(UpdateFcs16(kFcsInitial, bytes) ^ 0xFFFF);
}

size_t AppendChecksum(std::span<uint8_t> frame, size_t n) {
  WriteU16(frame, n, FrameChecksum(frame.first(n)));
  return n + kFrameChecksumSize;
}

bool VerifyChecksum(std::span<const uint8_t> frame, size_t n) {
  return UpdateFcs16(kFcsInitial, frame.first(n)) == kFcsGoodResidue;
}

}  // namespace wire
