/*
 * Folds single UTF-16 units to lower case by range arithmetic over a few Unicode blocks. Names are
 * compared with that fold either as two UTF-16 strings or as UTF-8 bytes decoded on the fly
 * against a UTF-16 name. Units outside the handled ranges, and characters above 0xFFFF, compare
 * exactly.
 */
#include "platform/name_case.h"

#include <string_view>

#include "platform/code_page.h"

namespace platform {

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs upper/lower as even/odd, except in 0x139-0x148 and 0x179-0x17E where
    // the upper case letter is the odd one; 0x130, 0x131, 0x138, 0x149 and 0x17F stand alone.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    // Example: 0x100 is even outside the odd-upper ranges, so it folds to 0x101; 0x139 is odd
    // inside one, so it folds to 0x13A, while 0x13A stays.
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool is_upper = odd_upper ? (c % 2 == 1) : (c % 2 == 0);
    return is_upper ? static_cast<char16_t>(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);
  return c;
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool SameUtf8NameIgnoringCase(std::string_view utf8, std::u16string_view name) {
  size_t i = 0, j = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t code = 0;
    size_t extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      // Example: bytes C3 A9 give lead bits 0x03 and trail bits 0x29, so code = (0x03 << 6) | 0x29
      // = 0xE9.
      code = lead & 0x1Fu, extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      code = lead & 0x0Fu, extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07u, extra = 3;
    } else {
      return false;
    }
    // Rejects a lead without enough trail bytes left: a lead needing one trail byte at the last
    // position has size - i = 1, which fails.
    if (utf8.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char trail = static_cast<unsigned char>(utf8[i + k]);
      if ((trail & 0xC0) != 0x80) return false;
      code = (code << 6) | (trail & 0x3Fu);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
    // Characters above 0xFFFF must match a surrogate pair exactly, without folding. Example:
    // 0x1F600 less 0x10000 is 0xF600, giving 0xD83D then 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      if (name.size() - j < 2 || name[j] != static_cast<char16_t>(0xD800 + (code >> 10)) ||
          name[j + 1] != static_cast<char16_t>(0xDC00 + (code & 0x3FF))) {
        return false;
      }
      j += 2;
    } else {
      if (j >= name.size() || FoldCase(static_cast<char16_t>(code)) != FoldCase(name[j])) {
        return false;
      }
      ++j;
    }
  }
  // Both sides must end together, so a UTF-8 name that is only a prefix of the other does not
  // match.
  return j == name.size();
}

}  // namespace platform
