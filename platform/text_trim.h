// Blanks around a setting's text. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` without the spaces, tabs and line ends around it.
inline std::string_view TrimBlanks(std::string_view text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// The same, as a string of its own.
inline std::string TrimmedText(std::string_view text) { return std::string(TrimBlanks(text)); }

}  // namespace platform
