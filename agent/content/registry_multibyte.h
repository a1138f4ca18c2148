// Text values of the handset registry as the agent uses them: read through a UTF-16 buffer of a
// stated byte size (a value that does not fit that buffer counts as not read) and converted to
// the handset's code page. Called on the receive thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace agent {

struct RegistryText {
  std::string text;  // multibyte, in the handset's code page
  bool cut = false;  // the converted text was longer than max_bytes and was cut
};

// Reads a text value through a buffer of `buffer_bytes` bytes and converts it to the code page,
// keeping at most `max_bytes` bytes (cut at a character boundary). None when the value is
// missing, longer than the buffer, not text, or does not convert.
std::optional<RegistryText> ReadRegistryMultiByte(platform::RegistryRoot root, std::string_view key,
                                                  std::string_view name, size_t buffer_bytes,
                                                  size_t max_bytes);

}  // namespace agent
