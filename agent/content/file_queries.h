// What the PC reads from the handset by path: a whole file (0x1200, a long result read back with
// 0x701), the total size of a folder tree (0x1201) and the size of one file (0x1202). Every path
// is a handset path; nothing outside the handset's file system is reached. Receive thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "agent/protocol/command_handler.h"

namespace agent {

// 0x1200: the file's bytes as the long result. -20 the size cannot be read; -21 the file does
// not open; -15 it cannot be held in memory (more than the handset's available memory, or more
// than 0x701's signed 32-bit offsets reach).
int32_t ReadWholeFileCommand(const Request& request, LongResult* result);

// 0x1201: *size is the total of the files under a search pattern ("\Data\*.*"), folders
// included recursively except those whose names begin with "."; -1 when it is above 0, else -12.
// A total beyond the 32-bit range reads as the largest 32-bit value.
int32_t FolderTotalSizeCommand(const Request& request, int32_t* size);

// 0x1202: *size is the file's size, -8 when it cannot be opened; -1 when above 0, else -20.
int32_t FileSizeCommand(const Request& request, int32_t* size);

// Adds to *total the sizes of the files matching `pattern` and, through their folders, of every
// file below them. The listing never follows a symbolic link, and a path beyond 259 bytes ends
// that branch, so the walk always ends inside the handset.
void WalkFolderSize(std::string_view pattern, int64_t* total);

}  // namespace agent
