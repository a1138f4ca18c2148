// The stream cipher that hides map-data paths on their way from the PC (0x1005). It is of the RC4
// family, but its key schedule does not carry j from one step to the next; paths enciphered by the
// PC follow that schedule, so this one must too. The key is shared with the PC client
// (tools/pcsync) and documented in docs/protocol.md. Pure computation: any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace wire {

inline constexpr std::array<uint8_t, 16> kMapDataKey = {
    0x5A, 0x1C, 0x93, 0xE7, 0x04, 0xB8, 0x6D, 0x2F, 0xC1, 0x77, 0x38, 0xAE, 0x90, 0x4B, 0xF5, 0x16};

class MapDataCipher {
 public:
  explicit MapDataCipher(std::span<const uint8_t> key = kMapDataKey);

  // XORs the next bytes of the key stream into `bytes`: enciphers and deciphers alike.
  void Apply(std::span<uint8_t> bytes);

 private:
  std::array<uint8_t, 256> s_{};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

}  // namespace wire
