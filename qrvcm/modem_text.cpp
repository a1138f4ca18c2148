/*
 * Converts between the modem's 8-bit text and UTF-16 with the platform's code-page calls; when a
 * conversion fails, each byte or unit maps one to one, units above 0x7F becoming '?'.
 */
#include "qrvcm/modem_text.h"

#include "platform/code_page.h"

namespace qrvcm {

std::u16string WidenModemText(std::string_view text) {
  std::u16string wide;
  if (platform::Ok(platform::MultiByteToUtf16(text, &wide))) return wide;
  wide.clear();
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

std::string NarrowModemText(std::u16string_view text) {
  std::string narrow;
  if (platform::Ok(platform::Utf16ToMultiByte(text, &narrow))) return narrow;
  narrow.clear();
  for (char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

}  // namespace qrvcm
