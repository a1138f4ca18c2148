// Deleting a map-data file for the PC (0x1005). The request names the file by a path enciphered
// with the map-data cipher (map_data_cipher.h). Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/protocol/command_handler.h"

namespace agent {

// 0x1005 payload: MIME type (64 bytes, zero-ended) at 0, enciphered path field (260 bytes) at 64,
// u32 count of enciphered bytes at 324.
inline constexpr size_t kMapDataMimeSize = 64;
inline constexpr size_t kMapDataPathOffset = 64;
inline constexpr size_t kMapDataPathSize = 260;
inline constexpr size_t kMapDataCountOffset = 324;
inline constexpr size_t kMapDataRequestSize = 328;

inline constexpr const char* kMapDataMimeType = "application/vnd.qrv.mapdata";

// -1 deleted (or, for another MIME type, nothing done); -12 the deciphered path does not begin
// with "/"; -2 the file could not be deleted or the request is short.
int32_t DeleteMapDataCommand(const Request& request);

}  // namespace agent
