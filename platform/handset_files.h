// Files and folders of the handset. A handset path is UTF-16 text; "\" and "/" both separate; a
// path without a leading separator starts at the root; the root "\" is HANDSET_ROOT/fs. Names
// match what is on disk without regard to case (the exact name is tried first) and are created
// with the case given; on disk they are UTF-8. Nothing ever resolves outside fs/: ".", "..",
// symbolic links or anything else that would leave it make the path one that does not exist and
// cannot be created (kAccessDenied or kNotFound). Opening a folder as a file fails
// (kIsDirectory). Creating a file never creates its missing parent folders.
// Handles are owned by the caller; any thread may use any handle, one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

enum class FileMode {
  kRead,    // existing file, from its start
  kAppend,  // write at the end, creating the file if absent
  kUpdate,  // read and write an existing file
  kCreate,  // create or empty the file, read and write
};

enum class SeekOrigin { kStart, kCurrent, kEnd };

class HandsetFile {
 public:
  virtual ~HandsetFile() = default;  // closes the file
  // Bytes read (0 at the end), or a negative count never: failures answer 0 and set *result.
  virtual size_t Read(void* buffer, size_t n, Result* result = nullptr) = 0;
  // Reads up to and including the next '\n', at most size - 1 bytes, and ends them with a zero.
  // The bytes read: 0 at the end (or when size < 2), the buffer then untouched.
  virtual size_t ReadLine(char* buffer, size_t size) = 0;
  virtual size_t Write(const void* buffer, size_t n, Result* result = nullptr) = 0;
  // The new position, or -1 when the seek fails.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() = 0;  // -1 on failure
  virtual Result Flush() = 0;  // pushes written bytes to the disk (fsync)
};

Result OpenHandsetFile(std::u16string_view path, FileMode mode, std::unique_ptr<HandsetFile>* file);

Result DeleteHandsetFile(std::u16string_view path);
// Renames a file or folder; the target must not exist (kExists).
Result RenameHandsetPath(std::u16string_view from, std::u16string_view to);
// Replaces `target` with `replacement` in one step (rename over it); `target` need not exist.
// Other processes see the old or the new file, never a mix.
Result ReplaceHandsetFile(std::u16string_view replacement, std::u16string_view target);
// Creates one folder; its parent must exist (kNotFound otherwise), an existing one is kExists.
Result CreateHandsetFolder(std::u16string_view path);

struct HandsetEntry {
  std::u16string name;  // as on disk, converted from UTF-8
  bool is_folder = false;
  uint64_t size = 0;  // bytes, for files
};

// Lists the entries of `folder` whose names match `pattern` with the handset's wildcard rules
// ("*" any run, "?" one character, case ignored, "*.*" every name; a pattern ending in ".*" also
// takes names without a dot; an empty pattern takes every name). Entries come sorted by name.
// "." and ".." are never listed, nor symbolic links and anything else that is neither a file nor
// a folder.
Result ListHandsetFolder(std::u16string_view folder, std::u16string_view pattern,
                         std::vector<HandsetEntry>* entries);

// The first bytes of one file of a folder, for a reader that looks at what files begin with.
struct HandsetFileHead {
  std::u16string name;  // as on disk, converted from UTF-8
  std::string head;     // at most the bytes asked for; fewer when the file is shorter
};

// Reads the first `bytes` bytes of every file of `folder` whose name matches `pattern` (the rules
// and the order of ListHandsetFolder; folders are left out). The folder is resolved once and each
// file opened by its name in it, so a folder of many files costs one open and read per file.
// A file that cannot be opened or read is listed with an empty head.
Result ReadHandsetFileHeads(std::u16string_view folder, std::u16string_view pattern, size_t bytes,
                            std::vector<HandsetFileHead>* heads);

// Whether a handset path names an existing folder / file.
bool HandsetFolderExists(std::u16string_view path);
bool HandsetFileExists(std::u16string_view path);

// The handset's wildcard match of one name.
bool MatchesHandsetPattern(std::u16string_view name, std::u16string_view pattern);

struct StorageFigures {
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
};
// The figures of the storage that holds `folder`: a mounted card (device.ini [storage] cards) or
// the internal storage. A storage with a configured size reports that total and, as free, the
// total less the bytes stored under it, never more than the host disk has free; with "auto" it
// reports the host disk's total and free blocks. `folder` must be an existing folder (kNotFound,
// kNotDirectory otherwise).
Result StorageFiguresOf(std::u16string_view folder, StorageFigures* figures);
// The total alone, as StorageFiguresOf reports it, without counting the bytes stored.
Result StorageTotalOf(std::u16string_view folder, uint64_t* total_bytes);

// The host path that a handset path resolves to (for tools and tests). For a path whose last
// name does not exist yet, the parent is resolved and the last name appended as given.
Result ResolveHandsetPath(std::u16string_view path, std::string* host_path);

}  // namespace platform
