// The commands that need no content services: the connection check, the unsupported and
// no-op commands and the flag test. Receive thread only.
#pragma once

#include <cstdint>

#include "agent/protocol/command_handler.h"

namespace agent {

int32_t AnswerSuccess(const Request& request);      // 0x101, 0x501, 0x502, 0x1300
int32_t AnswerUnsupported(const Request& request);  // 0x301
int32_t TestFlag(const Request& request);  // 0x1301: -1 when the byte is non-zero, else -2

}  // namespace agent
