// The one way a reply leaves the agent. The dispatcher builds every reply in the reply buffer
// and ends with SendReply; the frame assembler answers bad frames with SendHeaderOnlyReply. A
// failed send reports that the session ends. Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/protocol/session_flow.h"

namespace agent {

// Writes `length` = (total - 8) mod 65536, clamps the frame to the reply capacity, appends the
// checksum and sends. kEnd when the send failed.
SessionFlow SendReply(size_t total);

// A reply of the header alone carrying `command` and `status` (successes as well as failures).
SessionFlow SendHeaderOnlyReply(uint16_t command, int32_t status);

}  // namespace agent
