// Base64 decoding of arbitrary registry text (the stored subscriber number and login): it never
// fails, and what it decodes encodes to text that decodes to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qrvcm/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const std::string decoded = base64::Decode(copy);
  if (decoded.size() > size) __builtin_trap();
  const std::string encoded = base64::Encode(decoded);
  if (base64::Decode(encoded) != decoded) __builtin_trap();
  if (base64::Encode(copy).size() != (size + 2) / 3 * 4) __builtin_trap();
  return 0;
}
