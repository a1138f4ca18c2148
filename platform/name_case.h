// Case folding of decoded handset names, shared by path resolution and wildcard matching
// (SameNameIgnoringCase in code_page.h compares whole names with it). Pure; any thread.
#pragma once

#include <string_view>

namespace platform {

// The simple lower-case fold of one UTF-16 unit: Latin, Greek, Cyrillic and full-width Latin
// letters, the scripts a handset name realistically holds (Hangul and Han have no case). A unit and
// its fold always take the same number of UTF-8 bytes; path resolution relies on that.
char16_t FoldCase(char16_t c);

// Whether a name as stored on disk (UTF-8) and a decoded name are the same without regard to case.
// Decodes as it goes, so that scanning a large folder costs no conversions; a name that is not
// valid UTF-8 matches nothing.
bool SameUtf8NameIgnoringCase(std::string_view utf8, std::u16string_view name);

}  // namespace platform
