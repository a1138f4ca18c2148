// The device information commands: 0x201 the identity record (432 bytes), 0x202 the player
// capability record (84 bytes), 0x203 the storage capacity record (40 bytes). Each writes its
// record into the zero-filled reply payload and always answers -1. Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/layouts.h"

namespace agent {

using wire::kIdentityRecordSize;

// Record layouts (docs/protocol.md):
//   0x201:   0 number type u32 (2) | 4 subscriber number [12] | 16 model name [16]
//           | 32 user-agent text [400]; texts NUL-terminated
//   0x202:   0 version major s16 | 2 minor s16 | 4 min bit rate u32 | 8 max bit rate u32
//           | 12 min sampling rate u32 | 16 max sampling rate u32 | 20 codec types [64]
//   0x203:   ten u32, storage 0 and 1 side by side: unit size, total, free, used, name room
int32_t AnswerDeviceIdentity(const Request& request, std::span<uint8_t> record);
int32_t AnswerPlayerCapabilities(const Request& request, std::span<uint8_t> record);
int32_t AnswerStorageCapacity(const Request& request, std::span<uint8_t> record);

}  // namespace agent
