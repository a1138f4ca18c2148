// Writes pixels (0x00RRGGBB, row after row) as an 8-bit RGB PNG file, through libpng.
// Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace platform {

Result WritePng(const std::string& host_path, int width, int height,
                std::span<const uint32_t> pixels);

}  // namespace platform
