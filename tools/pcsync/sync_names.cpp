/*
 * Turns a UTF-8 name into handset code-page bytes through UTF-16 and stops at the first check it
 * fails: empty, invalid UTF-8, a control or reserved character, a character the code page lacks, a
 * conversion that does not round-trip, then a byte length over the room. Refusals carry a detail
 * for a person, built by Describe and FirstUnrepresentable. HandsetNameForDisplay converts in the
 * other direction and escapes the bytes when that fails.
 */
#include "tools/pcsync/sync_names.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/code_page.h"

namespace pcsync {
namespace {

// "\" splits handset folders; ":", "<" and ">" separate the fields of a playlist line; the rest
// are refused by the handset's file system.
constexpr std::u16string_view kReserved = u"\\/:*?\"<>|";

// A printable unit is shown quoted as UTF-8. A control unit, or one that does not convert on its
// own (such as half a surrogate pair), is shown as U+XXXX, so a tab gives U+0009.
std::string Describe(char16_t unit) {
  std::u16string one(1, unit);
  std::string utf8;
  if (platform::Ok(platform::Utf16ToUtf8(one, &utf8)) && unit >= 0x20) return "\"" + utf8 + "\"";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit));
  return code;
}

// Leaves bytes empty, so ok() is false and no partly converted name reaches a caller.
HandsetName Refuse(NameProblem problem, std::string detail) {
  HandsetName name;
  name.problem = problem;
  name.detail = std::move(detail);
  return name;
}

// The first character of `text` that the code page cannot hold, described for a person.
std::string FirstUnrepresentable(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    size_t length = 1;
    // A high surrogate is converted together with the unit after it, so a character outside the
    // basic plane is tested whole rather than as two halves.
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) length = 2;
    std::string bytes;
    if (!platform::Ok(platform::Utf16ToMultiByte(text.substr(i, length), &bytes))) {
      if (length == 1) return Describe(text[i]);
      std::string utf8;
      platform::Utf16ToUtf8(text.substr(i, length), &utf8);
      return "\"" + utf8 + "\"";
    }
    // Steps over the second unit of a pair, which the loop's ++i alone would next test as a lone
    // low surrogate.
    i += length - 1;
  }
  // Reached when every character converts on its own but the whole text did not.
  return "a character";
}

}  // namespace

HandsetName ToHandsetName(std::string_view utf8_name, int name_room) {
  if (utf8_name.empty()) return Refuse(NameProblem::kEmpty, "the name is empty");
  std::u16string wide;
  if (!platform::Ok(platform::Utf8ToUtf16(utf8_name, &wide))) {
    return Refuse(NameProblem::kNotRepresentable, "the name is not valid UTF-8");
  }
  for (char16_t unit : wide) {
    if (unit < 0x20 || kReserved.find(unit) != std::u16string_view::npos) {
      return Refuse(NameProblem::kReservedCharacter,
                    "the handset does not allow " + Describe(unit) + " in a name");
    }
  }
  HandsetName name;
  if (!platform::Ok(platform::Utf16ToMultiByte(wide, &name.bytes))) {
    return Refuse(NameProblem::kNotRepresentable,
                  "the handset's code page has no " + FirstUnrepresentable(wide));
  }
  // A conversion that does not come back to the same text would store a different name.
  std::u16string back;
  if (!platform::Ok(platform::MultiByteToUtf16(name.bytes, &back)) || back != wide) {
    return Refuse(NameProblem::kNotRepresentable,
                  "the name does not survive the handset's code page unchanged");
  }
  // For example, a reported room of 14 allows 14 bytes, while a room of 0 or one above 258 leaves
  // 258.
  int room = name_room > 0 ? std::min(name_room, kMaxHandsetNameBytes) : kMaxHandsetNameBytes;
  if (name.bytes.size() > static_cast<size_t>(room)) {
    return Refuse(NameProblem::kTooLong, "the name takes " + std::to_string(name.bytes.size()) +
                                             " bytes on the handset, which has room for " +
                                             std::to_string(room));
  }
  return name;
}

std::string HandsetNameForDisplay(std::string_view handset_name) {
  std::u16string wide;
  std::string utf8;
  if (platform::Ok(platform::MultiByteToUtf16(handset_name, &wide)) &&
      platform::Ok(platform::Utf16ToUtf8(wide, &utf8))) {
    return utf8;
  }
  std::string shown;
  for (char c : handset_name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

const char* NameProblemName(NameProblem problem) {
  switch (problem) {
    case NameProblem::kNone:
      return "ok";
    case NameProblem::kEmpty:
      return "empty";
    case NameProblem::kNotRepresentable:
      return "not representable";
    case NameProblem::kReservedCharacter:
      return "reserved character";
    case NameProblem::kTooLong:
      return "too long";
  }
  return "unknown";
}

}  // namespace pcsync
