// The shape every command handler has. Handlers run on the receive thread, one request at a
// time, and return the status that goes into the reply: -1 for success, a negative code for a
// failure. The dispatcher (command_table.cpp) maps each command code to one entry here and owns
// the reply rules; handlers never send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "agent/protocol/wire/status.h"

namespace agent {

using wire::kStatusFailure;
using wire::kStatusSuccess;

// One verified request. `frame` is the whole request from offset 0 without its checksum;
// `payload` is the part after the 8-byte header (exactly `length` bytes). A handler reads only
// within `payload` and answers -2 when it is shorter than the fields the command reads.
struct Request {
  std::span<const uint8_t> frame;
  std::span<const uint8_t> payload;
};

// A long result handed to the dispatcher, which keeps it for read-back with 0x701.
struct LongResult {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

// Allocates `size` bytes without throwing; false when the memory cannot be had.
bool AllocateLongResult(size_t size, LongResult* result);

// Header-only reply carrying the handler's status.
using StatusHandler = int32_t (*)(const Request& request);
// Fixed-size record written into `record` (the reply payload, zero-filled, exactly the record's
// size).
using RecordHandler = int32_t (*)(const Request& request, std::span<uint8_t> record);
// Long result: on -1, *result holds the whole answer.
using LongResultHandler = int32_t (*)(const Request& request, LongResult* result);
// Size query (0x1201, 0x1202): on return *size is the 32-bit answer.
using SizeHandler = int32_t (*)(const Request& request, int32_t* size);

}  // namespace agent
