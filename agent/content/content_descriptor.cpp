/*
 * Turns the raw bytes of a content descriptor into a ContentDescriptor, taking each text field up
 * to its first zero byte or the end of its span.
 */
#include "agent/content/content_descriptor.h"

#include <algorithm>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace agent {

std::string_view FieldText(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return {reinterpret_cast<const char*>(field.data()), static_cast<size_t>(end - field.begin())};
}

std::optional<ContentDescriptor> ReadContentDescriptor(std::span<const uint8_t> bytes) {
  // Needing more than kDescriptorNameOffset bytes also keeps the fixed category subspan in range:
  // 68 bytes are refused, while 69 give a one-byte name.
  if (bytes.size() <= kDescriptorNameOffset) return std::nullopt;
  ContentDescriptor descriptor;
  descriptor.storage_index = static_cast<int32_t>(wire::ReadU32(bytes, 0));
  descriptor.category =
      FieldText(bytes.subspan(kDescriptorCategoryOffset, kDescriptorCategorySize));
  descriptor.name = FieldText(bytes.subspan(kDescriptorNameOffset));
  return descriptor;
}

}  // namespace agent
