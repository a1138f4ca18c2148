// The authorisation server's answer on arbitrary bytes of up to 1026 (what the reads can hold):
// the status code, the Set-Cookie values, their tokens and domain, and "VER:". No reader looks
// past the answer, a value is never longer than its cap, and no more than 15 tokens come back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runocm/portal_answer.h"

namespace {

std::u16string Widen(std::string_view bytes) {
  std::u16string wide;
  for (char c : bytes) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1026) size = 1026;
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const std::string_view answer(copy);

  const int status = runocm::GetStatusCode(answer);
  if (status < -99 || status > 999) __builtin_trap();  // three characters, a sign allowed

  for (const runocm::HeaderValue& cookie : runocm::FindSetCookies(answer)) {
    if (cookie.value.size() > runocm::kMaxHeaderValueBytes || cookie.value_at > answer.size()) {
      __builtin_trap();
    }
    const std::vector<std::u16string> tokens = runocm::SplitCookieTokens(Widen(cookie.value));
    if (tokens.size() > runocm::kMaxCookieTokens) __builtin_trap();
    for (const std::u16string& token : tokens) {
      if (token.empty()) __builtin_trap();
    }
    runocm::CookieDomain(tokens);
  }
  if (const auto version = runocm::FindVersion(answer)) {
    if (version->size() > runocm::kMaxHeaderValueBytes) __builtin_trap();
  }
  return 0;
}
