// DispatchFrame: runs the command of one verified request and sends exactly one reply (none for
// the disconnect command). It owns the reply rules every command shares and the pending long
// result that 0x701 reads back. Receive thread only (or one in-process caller in tests and the
// fuzzer, after ResetSyncSessionForTesting).
#pragma once

#include <cstdint>
#include <span>

#include "agent/protocol/command_handler.h"
#include "agent/protocol/session_flow.h"
#include "agent/protocol/wire/commands.h"
#include "agent/protocol/wire/status.h"

namespace agent {

// REQUIRES: `frame` is one whole request (header, `length` payload bytes, optionally its
// checksum); the frame buffers are allocated. kEnd for the disconnect command (which gets no
// reply) and when the reply could not be sent.
SessionFlow DispatchFrame(std::span<const uint8_t> frame);

// The pending long result, for tests.
bool HasPendingResult();
void SetPendingResultForTesting(LongResult result);

}  // namespace agent
