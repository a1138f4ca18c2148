// DispatchFrame: runs the command of one verified request and sends exactly one reply (none for
// the disconnect command). It owns the reply rules every command shares and the pending long
// result that 0x701 reads back. Receive thread only (or one in-process caller in tests and the
// fuzzer, after ResetSyncSessionForTesting).
#pragma once

#include <cstdint>
#include <span>

#include "agent/protocol/command_handler.h"

namespace agent {

constexpr uint16_t kCommandReadBack = 0x701;
constexpr uint16_t kCommandDisconnect = 0x17F;
constexpr int32_t kStatusEmptyQuery = -12;

// REQUIRES: `frame` is one whole request (header, `length` payload bytes, optionally its
// checksum); the frame buffers are allocated. Returns what SendReply returned, 0 when nothing
// was sent.
long DispatchFrame(std::span<const uint8_t> frame);

// The pending long result, for tests.
bool HasPendingResult();
void SetPendingResultForTesting(LongResult result);

}  // namespace agent
