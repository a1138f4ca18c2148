// The stored login's decoding on arbitrary registry text (what another program may have written
// as "RUNOID" or "RUNOPWD"): it never fails and never grows past its cap; and any text of the
// handset's code page that the encoding takes comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_sandbox.h"
#include "runocm/stored_login.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox* sandbox = new fuzz::Sandbox();
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  const std::u16string decoded = runocm::DecodeLogin(text);
  if (decoded.size() > 1023) __builtin_trap();

  // Printable ASCII survives the round trip whatever the code page.
  std::u16string plain;
  for (size_t i = 0; i < size && plain.size() < 200; ++i) {
    plain.push_back(static_cast<char16_t>(0x20 + data[i] % 0x5F));
  }
  if (runocm::DecodeLogin(runocm::EncodeLogin(plain)) != plain) __builtin_trap();
  sandbox->CheckJail();
  return 0;
}
