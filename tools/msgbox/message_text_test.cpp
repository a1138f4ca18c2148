/*
 * Runs DecodeMessage over a table of arguments and compares kind and text. The table covers
 * non-ASCII bytes, a bare kind, no kind and an empty argument, and each failure names the argument
 * it came from.
 */
#include "tools/msgbox/message_text.h"

#include <gtest/gtest.h>

namespace msgbox {
namespace {

TEST(DecodeMessage, SplitsKindAndDecodesBlanksAndLineBreaks) {
  struct Case {
    const char* argument;
    const char* kind;
    const char* text;
  } cases[] = {
      {"11 Tavio\xEC\x9D\x84", "11", "Tavio\xEC\x9D\x84"},
      {"0 _Tavio Tavio a_b.^c_d^", "0", " Tavio Tavio a b.\nc d\n"},
      {"no kind here", "", "no kind here"},
      {"12", "12", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    Message m = DecodeMessage(c.argument);
    EXPECT_EQ(m.kind, c.kind) << c.argument;
    EXPECT_EQ(m.text, c.text) << c.argument;
  }
}

}  // namespace
}  // namespace msgbox
