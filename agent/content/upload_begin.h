// The begin commands of a content upload. 0x1011 stores a music or companion file in the folder
// of its category on a storage; 0x1013 stores any file, application files included, in its
// category folder or in a folder the PC names, and may start a new install list. A begin closes
// any transfer still open (its file stays as it is), creates or reopens the file and leaves it
// open in the session's transfer record for the pieces (upload_piece.h); a new file is
// registered in the playlist or the install list. Receive thread only.
#pragma once

#include <cstdint>

#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/status.h"

namespace agent {

// Statuses of the begin commands beside those in upload_piece.h.
using wire::kStatusLyricCategory;
using wire::kStatusNoSpace;
using wire::kStatusNotContentName;
// No extension, no folder, unusable folder.
inline constexpr int32_t kStatusNoFolder = wire::kStatusEmptyQuery;

// 0x1011. REQUIRES: a payload of at least 332 bytes (the dispatcher checks).
int32_t BeginContentUpload(const Request& request);

// 0x1013. REQUIRES: a payload of at least 340 bytes (the dispatcher checks).
int32_t BeginUploadToFolder(const Request& request);

}  // namespace agent
