#include "qrvcm/text_field.h"

namespace qrvcm {

std::mutex& TextMutex() {
  static std::mutex mutex;
  return mutex;
}

std::u16string_view CallerText(const char16_t* text, size_t capacity) {
  if (text == nullptr) return {};
  size_t length = 0;
  // Never read past what the field could take.
  while (length < capacity - 1 && text[length] != u'\0') ++length;
  return std::u16string_view(text, length);
}

}  // namespace qrvcm
