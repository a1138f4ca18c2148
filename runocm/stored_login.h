// The portal login kept in the shared key while the data connection lasts: "RUNOID" and
// "RUNOPWD", each the text in the handset's code page passed through the library's character
// substitution and then written as Base64. The carrier library deletes both when the connection
// goes down. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace runocm {

class CAuthorize;

// The substitution: position j of the plain alphabet stands for position j of the scrambled one.
// 92 different printable ASCII characters each (the blank among them; the double quote, the
// backslash and the backquote left out), the scrambled one a permutation of the plain one. Both
// sides of the stored login use these; changing them makes stored logins unreadable.
inline constexpr std::string_view kPlainAlphabet =
    " !#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_abcdefghijklmnopqrstuvwxyz{|}~";
inline constexpr std::string_view kScrambledAlphabet =
    "RILrMv2|.'6)P~9-(CD:QpjgxczoX}/Nt+%Ty5bh*Y0aWwefidn{,Ju<@7&S;18mkq[]$4lAs#H3KGF!=?BU Z>VE_^O";

// Replaces every byte found in `from` by the byte at the same position of `to`; other bytes stay.
std::string Substitute(std::string_view bytes, std::string_view from, std::string_view to);

// One string's stored form, and back. Text and bytes are cut at 1023 units or bytes.
std::u16string EncodeLogin(std::u16string_view text);
std::u16string DecodeLogin(std::u16string_view stored);

// Writes the instance's ID and password as "RUNOID" and "RUNOPWD" (the authorisation thread,
// after the portal accepted a login given with both). Write failures are not reported.
void SetRegLoginInfo(const CAuthorize& instance);

}  // namespace runocm
