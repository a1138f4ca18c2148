// Deleting a map-data file for the PC (0x1005). The request names the file by a path enciphered
// with the map-data cipher (map_data_cipher.h). Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/layouts.h"
#include "agent/protocol/wire/names.h"

namespace agent {

// 0x1005 payload: MIME type (64 bytes, zero-ended) at 0, enciphered path field (260 bytes) at 64,
// u32 count of enciphered bytes at 324.
using wire::kMapDataCountOffset;
using wire::kMapDataMimeSize;
using wire::kMapDataPathOffset;
using wire::kMapDataPathSize;
using wire::kMapDataRequestSize;

using wire::kMapDataMimeType;

// -1 deleted (or, for another MIME type, nothing done); -12 the deciphered path does not begin
// with "/"; -2 the file could not be deleted or the request is short.
int32_t DeleteMapDataCommand(const Request& request);

}  // namespace agent
