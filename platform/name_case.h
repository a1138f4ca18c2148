// Case folding of decoded handset names, shared by path resolution and wildcard matching
// (SameNameIgnoringCase in code_page.h compares whole names with it). Pure; any thread.
#pragma once

namespace platform {

// The simple lower-case fold of one UTF-16 unit: Latin, Greek, Cyrillic and full-width Latin
// letters, the scripts a handset name realistically holds (Hangul and Han have no case). A unit and
// its fold always take the same number of UTF-8 bytes; path resolution relies on that.
char16_t FoldCase(char16_t c);

}  // namespace platform
