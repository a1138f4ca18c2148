// For the libraries' tests: a caller's output buffer of a stated size with guard units on both
// sides, filled with a pattern the libraries never write, so that a test can tell whether a call
// wrote past either end of it. The buffer is its own heap block, so ASan sees it too.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace qrvcm {

template <typename T>
class GuardedBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  static constexpr size_t kGuardUnits = 16;
  static constexpr unsigned char kGuardByte = 0xA5;

  // `count` units between the guards, each byte of them `fill`.
  explicit GuardedBuffer(size_t count, unsigned char fill = 0x5A)
      : count_(count), units_(kGuardUnits + count + kGuardUnits) {
    std::memset(units_.data(), kGuardByte, units_.size() * sizeof(T));
    std::memset(data(), fill, count_ * sizeof(T));
  }

  T* data() { return units_.data() + kGuardUnits; }
  const T* data() const { return units_.data() + kGuardUnits; }
  T& operator*() { return *data(); }
  T* operator->() { return data(); }
  size_t size() const { return count_; }

  // Whether every guard unit still holds the pattern.
  bool GuardsIntact() const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(units_.data());
    const size_t guard_bytes = kGuardUnits * sizeof(T);
    const size_t after = (kGuardUnits + count_) * sizeof(T);
    for (size_t i = 0; i < guard_bytes; ++i) {
      if (bytes[i] != kGuardByte || bytes[after + i] != kGuardByte) return false;
    }
    return true;
  }

  // Whether the buffer between the guards still holds `fill` in every byte.
  bool Untouched(unsigned char fill = 0x5A) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data());
    for (size_t i = 0; i < count_ * sizeof(T); ++i) {
      if (bytes[i] != fill) return false;
    }
    return true;
  }

  // The text up to its NUL; the whole buffer when there is none (a missing terminator shows as
  // a text of size() units).
  std::basic_string<T> Text() const
      requires(std::is_same_v<T, char16_t> || std::is_same_v<T, char>) {
    const T* begin = data();
    size_t length = 0;
    while (length < count_ && begin[length] != T{}) ++length;
    return std::basic_string<T>(begin, length);
  }

 private:
  size_t count_;
  std::vector<T> units_;
};

}  // namespace qrvcm
