// Little-endian fields at a byte offset, the only byte order on the sync wire and in its
// request and reply layouts. Kept apart from the frame header so that layout code needs only
// this. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace wire {

// REQUIRES: the field lies within `bytes`.
uint16_t ReadU16(std::span<const uint8_t> bytes, size_t offset);
uint32_t ReadU32(std::span<const uint8_t> bytes, size_t offset);
void WriteU16(std::span<uint8_t> bytes, size_t offset, uint16_t value);
void WriteU32(std::span<uint8_t> bytes, size_t offset, uint32_t value);

}  // namespace wire
