// Resolution of handset paths (UTF-16, "\" or "/" between names) to entries under
// HANDSET_ROOT/fs. Resolution walks one name at a time through descriptors opened without
// following symbolic links, so nothing it returns can lie outside fs/ even if the tree changes
// meanwhile. Platform-internal: handset_files.cpp builds the file operations on it. Any thread.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace platform {

// Longest handset path resolution accepts at all; the system's own limit (259) is the callers'.
constexpr size_t kMaxResolvableUnits = 4096;

enum class EntryKind { kMissing, kFile, kFolder, kSymlink, kOther };

struct ResolvedPath {
  UniqueFd parent;   // the folder that holds the entry (fs/ itself for the root)
  std::string name;  // the entry's name on disk (UTF-8): as found, or as given when missing
  EntryKind kind = EntryKind::kMissing;
  bool is_root = false;   // the path names fs/ itself; `name` is then "."
  std::string host_path;  // where the entry is or would be, for tools and messages
};

// Splits a handset path into its names, converted to UTF-8. Empty names (leading, doubled or
// trailing separators) are dropped. "." and ".." are kAccessDenied; an embedded NUL, a character
// that handset names cannot hold (controls, < > : " | ? *) or bad UTF-16 are kInvalid; a name
// longer than the host allows or an over-long path is kTooLong.
Result SplitHandsetPath(std::u16string_view path, std::vector<std::string>* names);

// Resolves every name but the last, which may be missing (kind kMissing). Each name is tried
// exactly first, then by a case-insensitive scan of its folder. A folder on the way that is
// missing, is a file or is a symbolic link makes the path kNotFound.
Result ResolvePath(std::u16string_view path, ResolvedPath* resolved);

// As ResolvePath for a path that must name an existing folder: a file is kNotDirectory; a missing
// entry, a link or anything else kNotFound.
Result ResolveExistingFolder(std::u16string_view path, ResolvedPath* resolved);

// Opens HANDSET_ROOT/fs for use as the starting folder of *at calls.
Result OpenFsRoot(UniqueFd* fd);

// Calls visit(folder_fd, entry_name) for each entry of the folder `dir`/`name` but "." and "..".
// The folder is opened without following a link (a link there answers kNotFound).
Result ForEachName(int dir, const char* name, const std::function<void(int, const char*)>& visit);

// As ForEachName, also passing the status of the entry itself (never of what a link points at).
Result ForEachEntry(int dir, const char* name,
                    const std::function<void(int, const char*, const struct stat&)>& visit);

// The kind of `name` in the folder `dir`, without following a symbolic link.
EntryKind KindAt(int dir, const std::string& name);

}  // namespace platform
