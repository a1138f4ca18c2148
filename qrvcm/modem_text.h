// The 8-bit texts of the modem and the telephony library, and the UTF-16 the library keeps. They
// are in the handset's code page; bytes it cannot read (noise on the line) are taken one unit
// each rather than dropped, and units it cannot write become "?". Any thread.
#pragma once

#include <string>
#include <string_view>

namespace qrvcm {

std::u16string WidenModemText(std::string_view text);
std::string NarrowModemText(std::u16string_view text);

}  // namespace qrvcm
