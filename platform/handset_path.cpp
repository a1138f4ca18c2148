/*
 * Turns handset paths into entries under the fs folder of the handset root. SplitHandsetPath
 * checks the path and splits it into UTF-8 names. ResolvePath opens fs/ and walks each name but
 * the last through descriptors opened with O_NOFOLLOW. At each step FindEntry tries the exact name
 * first and then scans the folder for a case-insensitive match. The result is the parent
 * descriptor plus the last name, which the *at calls of callers use. ForEachName and ForEachEntry
 * list a folder for the same callers.
 */
#include "platform/handset_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/code_page.h"
#include "platform/errno_result.h"
#include "platform/handset_root.h"
#include "platform/name_case.h"

namespace platform {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Every unit below 0x20 is refused, which includes an embedded NUL, so no name can be cut short at
// the C-string boundary.
bool ForbiddenInName(char16_t c) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
    case u'?':
    case u'*':
      return true;
    default:
      return false;
  }
}

// The mode always comes from stat calls made with AT_SYMLINK_NOFOLLOW, so a link reports kSymlink
// and never the kind of its target.
EntryKind KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::kSymlink;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISREG(mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

// Looks `wanted` up in `dir`: the exact name when it is there, otherwise the entry whose decoded
// name matches it without regard to case (the first in byte order, so the choice is stable when
// names differ only in case). Answers nullopt with *result kOk when nothing matches.
std::optional<std::string> FindEntry(int dir, const std::string& wanted, EntryKind* kind,
                                     Result* result) {
  *result = Result::kOk;
  struct stat st;
  // The exact lookup first saves reading the whole folder in the common case and always prefers an
  // exact spelling over another case.
  if (fstatat(dir, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *kind = KindOf(st.st_mode);
    return wanted;
  }
  // Only ENOENT goes on to the scan; any other error, such as EACCES, is passed back in *result.
  if (errno != ENOENT) {
    *result = ResultFromErrno(errno);
    return std::nullopt;
  }
  std::u16string wanted16;
  // If the name cannot be decoded, it is treated as having no match, and *result stays kOk.
  if (!Ok(Utf8ToUtf16(wanted, &wanted16))) return std::nullopt;

  std::optional<std::string> best;
  *result = ForEachName(dir, ".", [&](int, const char* name) {
    // Case pairs encode to the same number of UTF-8 bytes, so other lengths cannot match.
    if (std::strlen(name) != wanted.size()) return;
    if (!SameUtf8NameIgnoringCase(name, wanted16)) return;
    // Keeps the smallest name in byte order, for example "Music" (0x4D) wins over "music" (0x6D)
    // for "MUSIC".
    if (!best || name < *best) best = std::string(name);
  });
  if (!Ok(*result)) return std::nullopt;
  if (!best) return std::nullopt;
  // The scan only gave a name, so it is statted again. If the entry vanished in the meantime, it
  // counts as missing with kOk.
  if (fstatat(dir, best->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *result = errno == ENOENT ? Result::kOk : ResultFromErrno(errno);
    return std::nullopt;
  }
  *kind = KindOf(st.st_mode);
  return best;
}

}  // namespace

Result SplitHandsetPath(std::u16string_view path, std::vector<std::string>* names) {
  names->clear();
  // The limit counts UTF-16 units before any work is done: 5000 separators fail here even though
  // they hold no names.
  if (path.size() > kMaxResolvableUnits) return Result::kTooLong;
  size_t pos = 0;
  while (pos < path.size()) {
    // Leading, doubled and trailing separators produce empty names, which are skipped.
    if (IsSeparator(path[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) {
      if (ForbiddenInName(path[end])) return Result::kInvalid;
      ++end;
    }
    std::u16string_view name16 = path.substr(pos, end - pos);
    pos = end;
    // Refusing "." and ".." means no step of the walk can climb out of, or stay in, the folder it
    // is in.
    if (name16 == u"." || name16 == u"..") return Result::kAccessDenied;
    std::string name;
    if (!Ok(Utf16ToUtf8(name16, &name))) return Result::kInvalid;
    // NAME_MAX counts UTF-8 bytes: 86 units of a three-byte character are 258 bytes, which is over
    // 255.
    if (name.size() > NAME_MAX) return Result::kTooLong;
    names->push_back(std::move(name));
  }
  return Result::kOk;
}

Result ResolveExistingFolder(std::u16string_view path, ResolvedPath* resolved) {
  Result r = ResolvePath(path, resolved);
  if (!Ok(r)) return r;
  switch (resolved->kind) {
    case EntryKind::kFolder:
      return Result::kOk;
    case EntryKind::kFile:
      return Result::kNotDirectory;
    default:
      return Result::kNotFound;
  }
}

// With no root set, this answers kNotFound instead of opening "/fs". The O_PATH descriptor only
// serves as the base of *at calls.
Result OpenFsRoot(UniqueFd* fd) {
  if (HandsetRoot().empty()) return Result::kNotFound;
  fd->Reset(open(FsDir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return fd->valid() ? Result::kOk : ResultFromErrno(errno);
}

Result ForEachName(int dir, const char* name, const std::function<void(int, const char*)>& visit) {
  int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // With O_NOFOLLOW, a link where a folder is expected fails with ELOOP, and that is reported as
  // kNotFound.
  if (fd < 0) return errno == ELOOP ? Result::kNotFound : ResultFromErrno(errno);
  DIR* listing = fdopendir(fd);
  // fdopendir did not take the descriptor, so it is closed here. On success, closedir closes it.
  if (listing == nullptr) {
    Result r = ResultFromErrno(errno);
    close(fd);
    return r;
  }
  while (dirent* entry = readdir(listing)) {
    std::string_view entry_name = entry->d_name;
    // Passing the listing's own descriptor lets visit make *at calls relative to the listed
    // folder.
    if (entry_name != "." && entry_name != "..") visit(dirfd(listing), entry->d_name);
  }
  closedir(listing);
  return Result::kOk;
}

Result ForEachEntry(int dir, const char* name,
                    const std::function<void(int, const char*, const struct stat&)>& visit) {
  return ForEachName(dir, name, [&](int folder, const char* entry) {
    struct stat st;
    // An entry whose stat fails, for example one removed after it was listed, is skipped silently.
    if (fstatat(folder, entry, &st, AT_SYMLINK_NOFOLLOW) == 0) visit(folder, entry, st);
  });
}

EntryKind KindAt(int dir, const std::string& name) {
  struct stat st;
  // Every stat failure, not just ENOENT, reads as kMissing.
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kMissing;
  return KindOf(st.st_mode);
}

Result ResolvePath(std::u16string_view path, ResolvedPath* resolved) {
  std::vector<std::string> names;
  Result r = SplitHandsetPath(path, &names);
  if (!Ok(r)) return r;
  UniqueFd dir;
  r = OpenFsRoot(&dir);
  if (!Ok(r)) return r;
  std::string host_path = FsDir();
  // An empty path resolves to fs/ itself: the parent is fs/ and the name is ".", so *at calls on
  // it address fs/.
  if (names.empty()) {
    resolved->parent = std::move(dir);
    resolved->name.assign(1, '.');
    resolved->kind = EntryKind::kFolder;
    resolved->is_root = true;
    resolved->host_path = std::move(host_path);
    return Result::kOk;
  }
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    EntryKind kind = EntryKind::kMissing;
    std::optional<std::string> found = FindEntry(dir.get(), names[i], &kind, &r);
    if (!Ok(r)) return r;
    // A link has kind kSymlink, so it is refused here just like a file or a missing name.
    if (!found || kind != EntryKind::kFolder) return Result::kNotFound;
    // The folder is opened again with O_NOFOLLOW because it may have changed between FindEntry's
    // stat and this open.
    UniqueFd next(openat(dir.get(), found->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      // Replaced by a file or a link since it was looked at.
      return errno == ENOTDIR || errno == ELOOP || errno == ENOENT ? Result::kNotFound
                                                                   : ResultFromErrno(errno);
    }
    dir = std::move(next);
    // host_path takes the name as it is on disk, so "\windows" gives ".../fs/Windows".
    host_path += "/" + *found;
  }
  EntryKind kind = EntryKind::kMissing;
  std::optional<std::string> found = FindEntry(dir.get(), names.back(), &kind, &r);
  if (!Ok(r)) return r;
  resolved->parent = std::move(dir);
  // A missing last name keeps the case given, so a new entry is created exactly as spelled.
  resolved->name = found ? *found : names.back();
  resolved->kind = found ? kind : EntryKind::kMissing;
  resolved->is_root = false;
  resolved->host_path = host_path + "/" + resolved->name;
  return Result::kOk;
}

}  // namespace platform
