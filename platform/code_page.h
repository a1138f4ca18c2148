// Multibyte text in the handset's code page (device.ini [device] code_page, 949 by default) and
// its conversions to UTF-16 and UTF-8, through iconv. Capacities count units of the output type
// and include room for nothing else: no terminator is written unless the caller asks for it by
// leaving room and writing it. Output is never written past its capacity: a conversion that does
// not fit stops at the last whole character that fits and answers kTruncated (with *written set);
// invalid input bytes answer kInvalid. Safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// The iconv name of a Windows code page number ("CP949" for 949, "UTF-8" for 65001).
std::string CodePageCharset(int code_page);

// Handset code page (multibyte) <-> UTF-16.
Result MultiByteToUtf16(std::string_view text, char16_t* out, size_t capacity, size_t* written);
Result Utf16ToMultiByte(std::u16string_view text, char* out, size_t capacity, size_t* written);

// Names on disk are UTF-8.
Result Utf16ToUtf8(std::u16string_view text, std::string* out);
Result Utf8ToUtf16(std::string_view text, std::u16string* out);

// Unbounded conveniences for tools and tests.
Result MultiByteToUtf16(std::string_view text, std::u16string* out);
Result Utf16ToMultiByte(std::u16string_view text, std::string* out);

// Compares two UTF-16 names without regard to case (simple case folding of each unit).
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
