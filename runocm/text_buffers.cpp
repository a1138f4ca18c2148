/*
 * Moves text into fixed-size buffers, cutting it at capacity - 1 units or bytes so there is room
 * for a NUL. Each conversion keeps only as many units as the platform converter reports it wrote.
 */
#include "runocm/text_buffers.h"

#include <algorithm>

#include "platform/code_page.h"

namespace runocm {

void CopyOut(std::u16string_view text, char16_t* out, size_t capacity) {
  // With capacity 1, only the NUL is written.
  size_t length = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), length, out);
  out[length] = u'\0';
}

std::string ToCodePage(std::u16string_view text, size_t capacity) {
  std::string bytes(capacity - 1, '\0');
  size_t written = 0;
  platform::Utf16ToMultiByte(text, bytes.data(), bytes.size(), &written);
  bytes.resize(written);
  return bytes;
}

std::u16string FromCodePage(std::string_view bytes, size_t capacity) {
  std::u16string text(capacity - 1, u'\0');
  size_t written = 0;
  platform::MultiByteToUtf16(bytes, text.data(), text.size(), &written);
  text.resize(written);
  return text;
}

}  // namespace runocm
