/*
 * Splits the argument at its first blank. The first word becomes the kind only when it is all
 * digits, so "no kind here" stays whole in the text. The rest is then decoded byte by byte.
 */
#include "tools/msgbox/message_text.h"

namespace msgbox {

Message DecodeMessage(std::string_view argument) {
  Message message;
  size_t blank = argument.find(' ');
  std::string_view first = argument.substr(0, blank);
  bool numeric = !first.empty() && first.find_first_not_of("0123456789") == std::string_view::npos;
  std::string_view rest = argument;
  if (numeric) {
    message.kind = first;
    // A bare kind such as "12" has no blank, so the text stays empty.
    rest = blank == std::string_view::npos ? std::string_view() : argument.substr(blank + 1);
  }
  for (char c : rest) {
    // Only ASCII bytes are replaced, so UTF-8 sequences pass whole.
    message.text += c == '_' ? ' ' : c == '^' ? '\n' : c;
  }
  return message;
}

}  // namespace msgbox
