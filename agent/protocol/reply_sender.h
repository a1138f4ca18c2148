// The one way a reply leaves the agent. The dispatcher builds every reply in the reply buffer
// and ends with SendReply; the receive loop answers bad frames with SendErrorReply. A failed
// send ends the session. Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace agent {

// Writes `length` = (total - 8) mod 65536, clamps the frame to the reply capacity, appends the
// checksum and sends. Returns the bytes sent, or -3 after a failed send (EndSync has run).
long SendReply(size_t total);

// A header-only reply with `command` and `status`.
long SendErrorReply(uint16_t command, int32_t status);

}  // namespace agent
