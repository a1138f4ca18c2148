// The content services' one way to files. Paths are multibyte text in the handset's code page,
// at most 259 bytes, converted to UTF-16 for every platform call (260 units with the terminator;
// 256 for RenamePath and CreateOneFolder, so those take at most 255). A path that does not fit
// fails the operation. The failure values here are the ones that reach the PC (FileSizeOf's -8
// travels in 0x1202 and 0x1002). Called on the receive thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/handset_files.h"

namespace agent {

constexpr size_t kMaxPathLength = 259;

enum class OpenMode { kRead, kAppend, kUpdate, kCreate };
enum class SeekFrom { kStart, kCurrent, kEnd };

// An open stream; empty when an open failed.
using FileHandle = std::unique_ptr<platform::HandsetFile>;

FileHandle FileOpen(std::string_view path, OpenMode mode);
void FileClose(FileHandle& file);  // closes and empties the handle
size_t FileRead(const FileHandle& file, void* buffer, size_t n);
size_t FileWrite(const FileHandle& file, const void* buffer, size_t n);
// Tests: from now on the writes store `bytes` more bytes in all, and then write short as on a
// full storage; a negative value lifts the limit (the default).
void SetWriteRoomForTesting(int64_t bytes);
// The next line including its line feed, at most size - 1 bytes, then a zero byte. Returns false
// (buffer untouched) at the end of the file.
bool FileReadLine(const FileHandle& file, char* buffer, size_t size);
// The new position, or -1.
int64_t FileSeek(const FileHandle& file, int64_t offset, SeekFrom origin);

int64_t FileSizeOf(std::string_view path);  // -8 when it cannot be opened for reading
int DeletePath(std::string_view path);      // 0, or -1
int RenamePath(std::string_view from, std::string_view to);  // 0, or -1 (the target must not exist)
int CreateOneFolder(std::string_view path);  // 0, or -1; one level only
// Replaces `target` with `replacement` in one step; 0, or -1.
int ReplaceFile(std::string_view replacement, std::string_view target);

// Converts a multibyte path to UTF-16 for a platform call; false when it does not fit in
// `capacity_units` units with the terminator or holds invalid bytes.
bool ToPlatformPath(std::string_view path, std::u16string* out, size_t capacity_units = 260);

// ASCII-only case-insensitive compare of at most n bytes (a..z folded), as strncasecmp.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b, size_t n);

}  // namespace agent
