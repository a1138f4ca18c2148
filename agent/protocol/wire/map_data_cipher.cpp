#include "agent/protocol/wire/map_data_cipher.h"

#include <utility>

namespace wire {

MapDataCipher::MapDataCipher(std::span<const uint8_t> key) {
  for (size_t x = 0; x < s_.size(); ++x) s_[x] = static_cast<uint8_t>(x);
  if (key.empty()) return;
  for (size_t i = 0; i < s_.size(); ++i) {
    // j starts afresh at every step: the PC's schedule, not the published one.
    const size_t j = (s_[i] + key[i % key.size()]) % 256;
    std::swap(s_[i], s_[j]);
  }
}

void MapDataCipher::Apply(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) {
    i_ = static_cast<uint8_t>(i_ + 1);
    j_ = static_cast<uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    byte ^= s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
  }
}

}  // namespace wire
