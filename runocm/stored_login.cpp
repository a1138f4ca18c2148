// The stored login's encoding, its writing, and RUNOGetLoginInfo.
#include "runocm/stored_login.h"

#include <array>

#include "qrvcm/base64.h"
#include "qrvcm/include/qrvcm.h"
#include "runocm/authorize.h"
#include "runocm/export_guard.h"
#include "runocm/result_codes.h"
#include "runocm/settings.h"
#include "runocm/text_buffers.h"

namespace runocm {
namespace {

// Substitute reads `to` at the position found in `from`, so equal lengths keep that index in
// range.
static_assert(kPlainAlphabet.size() == 92 && kScrambledAlphabet.size() == 92);

// The code-page and UTF-16 buffers of the encoding, and the caller's buffers.
constexpr size_t kLoginBuffer = 1024;

// Reads a stored value into a 2048-byte buffer; empty when missing.
std::u16string ReadStored(std::string_view name) {
  // ReadText takes the size in bytes: 2048 bytes for 1024 units. A missing value gives the empty
  // string, which callers treat as absent.
  std::array<char16_t, kLoginBuffer> stored{};
  if (!ReadText(kLM, kSharedKey, name, stored.data(), sizeof stored)) return {};
  return stored.data();
}

}  // namespace

// Each byte is looked up in `from`; bytes that are not there pass through unchanged. Because the
// two alphabets are permutations of each other, swapping them undoes the substitution.
std::string Substitute(std::string_view bytes, std::string_view from, std::string_view to) {
  std::string out(bytes);
  for (char& byte : out) {
    size_t position = from.find(byte);
    if (position != std::string_view::npos) byte = to[position];
  }
  return out;
}

// The text becomes at most 1023 code-page bytes, is scrambled, then Base64-encoded. The ASCII
// result is widened unit by unit and cut at 1023 units.
std::u16string EncodeLogin(std::u16string_view text) {
  std::string scrambled =
      Substitute(ToCodePage(text, kLoginBuffer), kPlainAlphabet, kScrambledAlphabet);
  std::string encoded = base64::Encode(scrambled);
  return std::u16string(encoded.begin(), encoded.end()).substr(0, kLoginBuffer - 1);
}

// The steps of EncodeLogin run in reverse order: narrow, decode the Base64, unscramble, then widen
// to at most 1023 units.
std::u16string DecodeLogin(std::u16string_view stored) {
  std::string bytes = base64::Decode(ToCodePage(stored, kLoginBuffer));
  return FromCodePage(Substitute(bytes, kScrambledAlphabet, kPlainAlphabet), kLoginBuffer);
}

void SetRegLoginInfo(const CAuthorize& instance) {
  WriteText(kLM, kSharedKey, "RUNOID", EncodeLogin(instance.m_strID.Get()));
  WriteText(kLM, kSharedKey, "RUNOPWD", EncodeLogin(instance.m_strPassword.Get()));
}

}  // namespace runocm

using namespace runocm;

extern "C" {

// Unless online with both values present and non-empty, the result is kOffline and neither buffer
// is written.
RUNOCM_EXPORT int32_t RUNOGetLoginInfo(char16_t* id, char16_t* password) {
  return NoThrow(kOffline, [&] {
    if (QrvIsOnline() != 0) return kOffline;
    std::u16string stored_id = ReadStored("RUNOID");
    if (stored_id.empty()) return kOffline;
    std::u16string stored_password = ReadStored("RUNOPWD");
    if (stored_password.empty()) return kOffline;
    CopyOut(DecodeLogin(stored_id), id, kLoginBuffer);
    CopyOut(DecodeLogin(stored_password), password, kLoginBuffer);
    return 0;
  });
}

}  // extern "C"
