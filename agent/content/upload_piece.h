// Pieces of an open transfer: the data commands of a content upload (0x1012, 0x1014) and of a
// playlist upload (0x1004, in playlist_commands.h) write each piece at the end of the transfer
// file as it arrives and close the file once the announced size has arrived. Nothing is
// buffered. Receive thread only.
#pragma once

#include <cstdint>
#include <span>

#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/status.h"

namespace agent {

// Transfer statuses shared by the uploads.
// Name too long, or the file cannot be created.
inline constexpr int32_t kStatusCannotCreate = wire::kStatusCannotOpen;
using wire::kStatusNoUpload;
using wire::kStatusOverrun;

// Writes `piece` into the open transfer file. -1; or -22 when it would run past the announced
// size or is not stored whole, which ends the transfer (its earlier bytes stay in the file).
// REQUIRES: a transfer file is open.
int32_t WriteTransferPiece(std::span<const uint8_t> piece);

// 0x1012 and 0x1014: -23 when no upload is open, else as WriteTransferPiece.
int32_t WriteUploadPiece(const Request& request);

}  // namespace agent
