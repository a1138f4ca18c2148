// The player capability record the PC reads before it converts music: the player version, the
// bit and sampling rate ranges and the codec list, all from the music application's registry
// key HKEY_CLASSES_ROOT "\DCFFile". Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "agent/protocol/wire/layouts.h"

namespace agent {

using wire::kPlayerCapabilitiesRecordSize;

// Fills the 84-byte record (zeroed first). Missing values leave their fields 0, except the
// version fields, which then read -48 (a missing character less "0"). REQUIRES:
// record.size() >= 84. Returns 0.
int GetPlayerCapabilities(std::span<uint8_t> record);

}  // namespace agent
