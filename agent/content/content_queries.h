// What the PC reads about content: the fixed list of content identifiers for the application
// types (0x1100) and the information record of one content file (0x1002). Both answer with a
// long result. Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/layouts.h"

namespace agent {

// 0x1100 body: u32 count, then one 64-byte zero-filled record per identifier.
using wire::kContentIdCount;
using wire::kContentIdListSize;
using wire::kContentIdRecordSize;

// 0x1002 body: name (260 bytes, zero-ended and zero-filled), s32 size at 260 (-8 when the size
// cannot be read), u16 storage index at 264, two zero bytes.
using wire::kContentInfoSize;
using wire::kInfoNameSize;
using wire::kInfoSizeOffset;
using wire::kInfoStorageOffset;

// 0x1100: the payload is an application MIME type; -12 for any other text. The list is the same
// for every type and does not depend on what is installed.
int32_t ListContentIdsCommand(const Request& request, LongResult* result);

// 0x1002: the payload is a content descriptor; -2 when the file has no folder or does not open.
int32_t ContentFileInfoCommand(const Request& request, LongResult* result);

}  // namespace agent
