// What the handset tells about itself: the OEM information text ([device] oem_info) and the
// memory status ([device] memory_available, or the host's MemAvailable when it says auto).
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/result.h"

namespace platform {

// Writes the OEM information text and a NUL unit into `buffer` of `capacity` UTF-16 units. Text
// that does not fit is cut at a character boundary (kTruncated, still terminated).
Result ReadOemInformation(char16_t* buffer, size_t capacity);

// Bytes of physical memory available to programs.
uint64_t AvailablePhysicalMemory();

}  // namespace platform
