// The handset's cookie file as another program may have left it: arbitrary bytes are read
// without harm, and a cookie set afterwards reads back.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_sandbox.h"
#include "platform/cookie_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::Sandbox* sandbox = new fuzz::Sandbox();
  {
    std::ofstream file(platform::CookieFile(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<platform::InternetCookie> cookies;
  platform::ReadInternetCookies(&cookies);

  if (!platform::Ok(platform::SetInternetCookie(u"http://fuzz.example/", u"FUZZ_ID=kept"))) {
    __builtin_trap();
  }
  cookies.clear();
  if (!platform::Ok(platform::ReadInternetCookies(&cookies))) __builtin_trap();
  bool found = false;
  for (const platform::InternetCookie& cookie : cookies) {
    found = found || (cookie.name == "FUZZ_ID" && cookie.value == "kept" &&
                      cookie.domain == "fuzz.example");
  }
  if (!found) __builtin_trap();
  sandbox->CheckJail();
  return 0;
}
