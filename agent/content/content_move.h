// Moving a content file for the PC (0x601) to another category or storage, with its lyric
// companion. The copy resumes: when the PC repeats an interrupted move, the bytes already at the
// destination are not copied again. Receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "agent/content/content_descriptor.h"
#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/layouts.h"

namespace agent {

// The destination descriptor's offset in the 0x601 payload (each descriptor takes 600 bytes).
using wire::kMoveDestinationOffset;

// -1 when moved; -12 when either folder does not resolve (nothing changes); -2 when the copy
// failed (the source stays, a partial destination stays for the next attempt).
int32_t MoveContentFile(const ContentDescriptor& source, const ContentDescriptor& destination);

// 0x601: source descriptor at 0, destination descriptor at 600.
int32_t MoveContentCommand(const Request& request);

// Appends to `destination` the part of `source` beyond the destination's current size, through a
// 4096-byte block, then deletes the source. False (source kept) when a file cannot be opened,
// a write falls short, or the destination ends up shorter than the source.
bool CopyFileResuming(std::string_view source, std::string_view destination);

}  // namespace agent
