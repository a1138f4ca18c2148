// The message program's argument convention: "<kind> <text>", where in the text "_" stands for
// a space and "^" for a line break.
#pragma once

#include <string>
#include <string_view>

namespace msgbox {

struct Message {
  std::string kind;  // the leading word ("11", "12", "0"), empty when there is none
  std::string text;  // decoded
};

Message DecodeMessage(std::string_view argument);

}  // namespace msgbox
