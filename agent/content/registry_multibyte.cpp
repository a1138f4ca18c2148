/*
 * Reads a registry text value into a UTF-16 buffer of the stated byte size, ends it at its first
 * NUL, and converts it to the handset code page, reporting a conversion cut at max_bytes as cut
 * text rather than as failure.
 */
#include "agent/content/registry_multibyte.h"

#include <memory>

#include "platform/code_page.h"

namespace agent {

std::optional<RegistryText> ReadRegistryMultiByte(platform::RegistryRoot root, std::string_view key,
                                                  std::string_view name, size_t buffer_bytes,
                                                  size_t max_bytes) {
  const size_t units = buffer_bytes / 2;
  // Fewer than two bytes leave no room for a single UTF-16 unit.
  if (units == 0) return std::nullopt;
  auto wide = std::make_unique<char16_t[]>(units);
  size_t read = 0;
  if (!platform::Ok(platform::ReadRegistryText(root, key, name, wide.get(), buffer_bytes, &read))) {
    return std::nullopt;
  }
  std::u16string_view value(wide.get(), read);
  value = value.substr(0, value.find(u'\0'));  // text ends at its first NUL, as on the handset
  RegistryText result;
  result.text.resize(max_bytes);
  size_t written = 0;
  const platform::Result converted =
      platform::Utf16ToMultiByte(value, result.text.data(), max_bytes, &written);
  // Only a truncated conversion keeps its partial text; any other failed conversion gives none.
  if (converted == platform::Result::kTruncated) {
    result.cut = true;
  } else if (!platform::Ok(converted)) {
    return std::nullopt;
  }
  result.text.resize(written);
  return result;
}

}  // namespace agent
