// The library's text fields. Exports, the hidden window's procedure and the connect thread read
// and write them from different threads, so every copy in or out happens under one library-wide
// lock, held only for the copy. A field holds at most N - 1 units and its NUL; longer text is cut.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace qrvcm {

// Held only while a text is copied into or out of a field.
std::mutex& TextMutex();

template <typename Char, size_t N>
class TextField {
 public:
  static constexpr size_t kCapacity = N;

  void Set(std::basic_string_view<Char> text) {
    std::lock_guard lock(TextMutex());
    length_ = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), length_, units_);
  }

  void Clear() { Set({}); }

  std::basic_string<Char> Get() const {
    std::lock_guard lock(TextMutex());
    return std::basic_string<Char>(units_, length_);
  }

  bool Empty() const {
    std::lock_guard lock(TextMutex());
    return length_ == 0;
  }

  // Copies the text and a NUL into `out` of `capacity` units, cutting the text to fit.
  // REQUIRES: capacity >= 1.
  void CopyTo(Char* out, size_t capacity) const {
    std::lock_guard lock(TextMutex());
    size_t length = std::min(length_, capacity - 1);
    std::copy_n(units_, length, out);
    out[length] = Char{};
  }

 private:
  Char units_[N] = {};
  size_t length_ = 0;
};

// The fixed fields: 256 UTF-16 units, or 256 bytes of 8-bit text.
using WideText = TextField<char16_t, 256>;
using NarrowText = TextField<char, 256>;

// Copies at most capacity - 1 units of a caller's NUL-terminated text (null counts as empty).
std::u16string_view CallerText(const char16_t* text, size_t capacity = 256);

}  // namespace qrvcm
