// Text crossing the library's edges: out to a caller's buffer of a stated size, and between
// UTF-16 and the handset's code page in buffers of a stated size. A capacity counts the NUL,
// so at most capacity - 1 units or bytes of text pass; longer text is cut, never written past.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runocm {

// Copies `text` and a NUL into `out` of `capacity` units. REQUIRES: capacity >= 1.
void CopyOut(std::u16string_view text, char16_t* out, size_t capacity);

// The text in the handset's code page, at most capacity - 1 bytes (cut at a whole character);
// what converted before an unconvertible unit.
std::string ToCodePage(std::u16string_view text, size_t capacity);

// The code-page bytes as UTF-16, at most capacity - 1 units; what converted before an invalid
// byte sequence.
std::u16string FromCodePage(std::string_view bytes, size_t capacity);

}  // namespace runocm
