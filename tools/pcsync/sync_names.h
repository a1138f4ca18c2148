// Local file names (UTF-8 on the PC) turned into the names the handset stores (its code page).
// A name that the handset cannot hold exactly is refused with the reason, never sent altered.
// Pure functions; safe from any thread (the code page comes from the platform's profile).
#pragma once

#include <string>
#include <string_view>

namespace pcsync {

enum class NameProblem {
  kNone,
  kEmpty,
  kNotRepresentable,   // a character the handset's code page lacks, or bytes that are not UTF-8
  kReservedCharacter,  // a character that handset paths or playlist lines give a meaning to
  kTooLong,            // longer than the handset's music folder leaves room for
};

struct HandsetName {
  std::string bytes;  // the name in the handset's code page; empty unless problem is kNone
  NameProblem problem = NameProblem::kNone;
  std::string detail;  // for a refused name: what is wrong with it, for a person
  bool ok() const { return problem == NameProblem::kNone; }
};

// The longest name any handset path can carry: 259 characters of path less the folder and "/".
constexpr int kMaxHandsetNameBytes = 258;

// Converts `utf8_name` to the handset's code page. `name_room` is the handset's name room in
// bytes (the storage record of 0x203); 0 or less means the handset reported none, and only the
// path limit applies.
HandsetName ToHandsetName(std::string_view utf8_name, int name_room);

// A handset name (code page bytes) as UTF-8 for a person; bytes the code page does not know are
// shown as \xNN.
std::string HandsetNameForDisplay(std::string_view handset_name);

// A short English word for the problem ("not representable").
const char* NameProblemName(NameProblem problem);

}  // namespace pcsync
