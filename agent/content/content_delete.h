// Deleting a content file for the PC (0x1003): the file, its ".mlf" companion, its lyric
// companion and its playlist lines. Receive thread only.
#pragma once

#include <cstdint>

#include "agent/content/content_descriptor.h"
#include "agent/protocol/command_handler.h"

namespace agent {

// -1 when the file was deleted (companion failures do not count); -12 when its category, storage
// and extension have no folder; -2 when the file itself could not be deleted.
int32_t DeleteContentFile(const ContentDescriptor& file);

// 0x1003: the payload is one content descriptor.
int32_t DeleteContentCommand(const Request& request);

// Whether a name from the PC names a file directly inside its folder (no separator, not "." or
// ".."); a name that does not is refused like one whose folder does not resolve.
bool IsPlainContentName(std::string_view name);

}  // namespace agent
