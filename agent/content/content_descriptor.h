// How the PC names one content file in 0x1003, 0x601 (twice) and 0x1002: a storage index
// (u32 little-endian at 0), a category of 64 bytes at 4 and a file name from 68 to the end of the
// descriptor, both ending with a zero byte.
// Pure functions: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agent/protocol/wire/layouts.h"

namespace agent {

using wire::kDescriptorCategoryOffset;
using wire::kDescriptorCategorySize;
using wire::kDescriptorNameOffset;

struct ContentDescriptor {
  int32_t storage_index = 0;
  std::string category;
  std::string name;
};

// The text of a request field: its bytes up to the first zero byte, or all of them when it holds
// none.
std::string_view FieldText(std::span<const uint8_t> field);

// Reads a descriptor from `bytes` (the name ends at the end of `bytes`); none when `bytes` is too
// short to hold at least the first byte of a name.
std::optional<ContentDescriptor> ReadContentDescriptor(std::span<const uint8_t> bytes);

}  // namespace agent
