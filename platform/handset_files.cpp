/*
 * Implements the handset file calls on the host. Most calls resolve a handset path with
 * ResolvePath into a parent folder descriptor, a name and an entry kind, reject kinds the
 * operation cannot use, then act with the *at system calls relative to that parent. Opened files
 * are StreamFile objects that wrap a stdio stream and remember whether the last access was a read
 * or a write. Listing and head reading walk a folder with ForEachEntry, filter names through
 * MatchesHandsetPattern and sort the results by their UTF-8 names. Wildcard matching is a
 * backtracking scan that remembers only the last '*'.
 */
#include "platform/handset_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/code_page.h"
#include "platform/errno_result.h"
#include "platform/handset_path.h"
#include "platform/name_case.h"

namespace platform {
namespace {

// A stdio stream, so that line reads and small reads are buffered. C streams opened for update
// need a positioning call between a write and a read (and back); the file inserts one whenever
// the direction changes so that callers can mix them freely.
class StreamFile final : public HandsetFile {
 public:
  explicit StreamFile(FILE* stream) : stream_(stream) {}
  // The stream owns the descriptor handed over by fdopen, so fclose here closes both.
  ~StreamFile() override { std::fclose(stream_); }

  // clearerr first makes ferror reflect only this call. A short read without an error is the end
  // of the file and reports kOk, as a Read past the end expects.
  size_t Read(void* buffer, size_t n, Result* result) override {
    Turn(Direction::kReading);
    std::clearerr(stream_);
    size_t got = std::fread(buffer, 1, n, stream_);
    Report(result, got < n && std::ferror(stream_));
    return got;
  }

  // Unlike fgets, the returned length counts embedded zero bytes, so a caller can keep them. The
  // loop stops one byte short of size to leave room for the terminator. Example: size 8 on "twelve
  // chars\n" takes 7 bytes, "twelve ", and the next call continues with "chars\n".
  size_t ReadLine(char* buffer, size_t size) override {
    if (size < 2) return 0;
    Turn(Direction::kReading);
    std::clearerr(stream_);
    // One lock for the line, not one per byte.
    flockfile(stream_);
    size_t length = 0;
    while (length + 1 < size) {
      const int c = getc_unlocked(stream_);
      if (c == EOF) break;
      buffer[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    funlockfile(stream_);
    // When nothing was read, the buffer is left untouched, as the header promises.
    if (length > 0) buffer[length] = '\0';
    return length;
  }

  size_t Write(const void* buffer, size_t n, Result* result) override {
    Turn(Direction::kWriting);
    std::clearerr(stream_);
    size_t put = std::fwrite(buffer, 1, n, stream_);
    Report(result, put < n);
    return put;
  }

  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    int whence = origin == SeekOrigin::kStart     ? SEEK_SET
                 : origin == SeekOrigin::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
    // fseeko is itself the positioning call that C requires between directions, so Turn need not
    // insert another after a seek.
    direction_ = Direction::kNone;
    if (fseeko(stream_, offset, whence) != 0) return -1;
    return ftello(stream_);
  }

  int64_t Size() override {
    // Bytes still in the stdio buffer are not yet in the file, so fstat would report an old size.
    // After writing "XYZ" at offset 9 of a 10-byte file, this flush makes the answer 12.
    if (direction_ == Direction::kWriting && std::fflush(stream_) != 0) return -1;
    struct stat st;
    if (fstat(fileno(stream_), &st) != 0) return -1;
    return st.st_size;
  }

  Result Flush() override {
    // fflush moves the stdio buffer to the kernel and fsync then moves it to the disk; if either
    // fails, its errno is reported.
    if (std::fflush(stream_) != 0 || fsync(fileno(stream_)) != 0) return ResultFromErrno(errno);
    return Result::kOk;
  }

 private:
  enum class Direction { kNone, kReading, kWriting };

  // Seeking by zero from the current position satisfies the C rule for update streams without
  // moving. kNone, after opening or after a Seek, needs no such call.
  void Turn(Direction next) {
    if (direction_ != Direction::kNone && direction_ != next) fseeko(stream_, 0, SEEK_CUR);
    direction_ = next;
  }

  // Reads errno right after the failed stdio call, before anything else can change it. A null
  // result pointer means the caller does not want the outcome.
  void Report(Result* result, bool failed) {
    if (result != nullptr) *result = failed ? ResultFromErrno(errno) : Result::kOk;
  }

  FILE* stream_;
  Direction direction_ = Direction::kNone;
};

// flags go to openat, stream_mode is the matching fdopen mode, and creates tells whether a missing
// entry is acceptable.
struct ModeFlags {
  int flags;
  const char* stream_mode;
  bool creates;
};

ModeFlags FlagsOf(FileMode mode) {
  switch (mode) {
    case FileMode::kRead:
      return {O_RDONLY, "rb", false};
    case FileMode::kAppend:
      return {O_WRONLY | O_CREAT | O_APPEND, "ab", true};
    case FileMode::kUpdate:
      return {O_RDWR, "r+b", false};
    case FileMode::kCreate:
      return {O_RDWR | O_CREAT | O_TRUNC, "w+b", true};
  }
  // Reached only for a value outside the enumerators, which falls back to read-only.
  return {O_RDONLY, "rb", false};
}

// What an entry that is not a plain file or folder means to an operation: a symbolic link reads
// as missing and cannot be replaced by a new entry; devices, pipes and sockets are off limits.
Result NotUsable(EntryKind kind, bool creating) {
  if (kind == EntryKind::kSymlink && !creating) return Result::kNotFound;
  return Result::kAccessDenied;
}

// Resolves a path that must name an existing plain file.
Result ResolveExistingFile(std::u16string_view path, ResolvedPath* target) {
  Result r = ResolvePath(path, target);
  if (!Ok(r)) return r;
  switch (target->kind) {
    case EntryKind::kMissing:
      return Result::kNotFound;
    case EntryKind::kFolder:
      return Result::kIsDirectory;
    case EntryKind::kFile:
      return Result::kOk;
    default:
      return NotUsable(target->kind, false);
  }
}

// The handset's wildcard match: "*" any run, "?" one unit, case ignored.
bool WildcardMatch(std::u16string_view name, std::u16string_view pattern) {
  // star is the last '*' seen and resume is the name index it currently absorbs up to. On a
  // mismatch the star takes one more unit and matching restarts after it. Example: "aXb" against
  // "a*b": 'a' matches, '*' sets star 1 and resume 1, 'b' fails against 'X', so n becomes 2, then
  // 'b' matches 'b' and the pattern ends, giving true.
  size_t n = 0, p = 0;
  size_t star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

Result OpenHandsetFile(std::u16string_view path, FileMode mode,
                       std::unique_ptr<HandsetFile>* file) {
  // Cleared first so that the caller holds no file after any failure return.
  file->reset();
  ResolvedPath target;
  Result r = ResolvePath(path, &target);
  if (!Ok(r)) return r;
  ModeFlags how = FlagsOf(mode);
  switch (target.kind) {
    case EntryKind::kFolder:
      return Result::kIsDirectory;
    case EntryKind::kMissing:
      if (!how.creates) return Result::kNotFound;
      break;
    case EntryKind::kFile:
      break;
    default:
      return NotUsable(target.kind, how.creates);
  }
  // O_NONBLOCK keeps a pipe that appeared meanwhile from blocking the open; it is dropped below.
  UniqueFd fd(openat(target.parent.get(), target.name.c_str(),
                     how.flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  // O_NOFOLLOW makes a symbolic link that took the name after resolution fail with ELOOP. That
  // maps like a resolved link: kNotFound for reading or updating, kAccessDenied when creating. The
  // 0666 mode, reduced by the umask, applies only when O_CREAT creates the file.
  if (!fd.valid())
    return errno == ELOOP ? NotUsable(EntryKind::kSymlink, how.creates) : ResultFromErrno(errno);
  // The entry may have changed between resolution and the open, so the descriptor itself is
  // checked. A folder answers kIsDirectory, and anything else that is not a regular file answers
  // kAccessDenied.
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return ResultFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return Result::kIsDirectory;
  if (!S_ISREG(st.st_mode)) return Result::kAccessDenied;
  // Returns the regular file that was opened to blocking I/O.
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  FILE* stream = fdopen(fd.get(), how.stream_mode);
  if (stream == nullptr) return ResultFromErrno(errno);
  // Released only once fdopen has succeeded, so every earlier return leaves the descriptor with
  // fd; from here the stream owns it.
  fd.Release();
  *file = std::make_unique<StreamFile>(stream);
  return Result::kOk;
}

Result DeleteHandsetFile(std::u16string_view path) {
  ResolvedPath target;
  Result r = ResolveExistingFile(path, &target);
  if (!Ok(r)) return r;
  // With flags 0, unlinkat removes only non-directories; ResolveExistingFile has already limited
  // this to a plain file.
  if (unlinkat(target.parent.get(), target.name.c_str(), 0) != 0) return ResultFromErrno(errno);
  return Result::kOk;
}

namespace {

// Compares device and inode without following links. It is true only when both names stat and lead
// to the same entry, and false if either stat fails.
bool SameEntry(const ResolvedPath& a, const ResolvedPath& b) {
  struct stat sa, sb;
  return fstatat(a.parent.get(), a.name.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(b.parent.get(), b.name.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Renames without ever replacing an existing target.
Result RenameNoReplace(const ResolvedPath& from, const ResolvedPath& to) {
  const char* from_name = from.name.c_str();
  const char* to_name = to.name.c_str();
  // With RENAME_NOREPLACE the kernel refuses an existing target with EEXIST, checking and renaming
  // in one step.
  if (renameat2(from.parent.get(), from_name, to.parent.get(), to_name, RENAME_NOREPLACE) == 0) {
    return Result::kOk;
  }
  // EINVAL or ENOSYS means the flag or the call is not available here. Other errors, EEXIST among
  // them, are final.
  if (errno != EINVAL && errno != ENOSYS) return ResultFromErrno(errno);
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing target.
  if (from.kind == EntryKind::kFile) {
    if (linkat(from.parent.get(), from_name, to.parent.get(), to_name, 0) != 0) {
      return ResultFromErrno(errno);
    }
    // The new name now links the file, so removing the old name completes the move.
    unlinkat(from.parent.get(), from_name, 0);
    return Result::kOk;
  }
  // Folders cannot be hard linked, so an existing target is checked first and a plain rename
  // follows.
  if (KindAt(to.parent.get(), to.name) != EntryKind::kMissing) return Result::kExists;
  if (renameat(from.parent.get(), from_name, to.parent.get(), to_name) != 0) {
    return ResultFromErrno(errno);
  }
  return Result::kOk;
}

}  // namespace

Result RenameHandsetPath(std::u16string_view from, std::u16string_view to) {
  ResolvedPath source, target;
  Result r = ResolvePath(from, &source);
  if (!Ok(r)) return r;
  // The root itself has no parent entry to rename.
  if (source.is_root) return Result::kAccessDenied;
  if (source.kind == EntryKind::kMissing) return Result::kNotFound;
  if (source.kind != EntryKind::kFile && source.kind != EntryKind::kFolder) {
    return NotUsable(source.kind, false);
  }
  r = ResolvePath(to, &target);
  if (!Ok(r)) return r;
  if (target.kind != EntryKind::kMissing) {
    if (target.kind == EntryKind::kSymlink || target.kind == EntryKind::kOther) {
      return Result::kAccessDenied;
    }
    // A change of case only: the target "exists" because it is the source itself.
    if (target.is_root || !SameEntry(source, target)) return Result::kExists;
    // Here the target is the same entry under another case. target.name is replaced by the last
    // name of `to` as typed, so the rename writes the new case. Example: "c.txt" to "C.txt"
    // renames, while a name identical to source.name has nothing to change and returns kOk.
    std::vector<std::string> names;
    SplitHandsetPath(to, &names);
    target.name = names.back();
    if (target.name == source.name) return Result::kOk;
  }
  return RenameNoReplace(source, target);
}

Result ReplaceHandsetFile(std::u16string_view replacement, std::u16string_view target) {
  ResolvedPath source, destination;
  Result r = ResolveExistingFile(replacement, &source);
  if (!Ok(r)) return r;
  r = ResolvePath(target, &destination);
  if (!Ok(r)) return r;
  // Only a missing entry or a plain file may be replaced. With creating set, a symbolic link
  // destination answers kAccessDenied rather than kNotFound.
  switch (destination.kind) {
    case EntryKind::kFolder:
      return Result::kIsDirectory;
    case EntryKind::kMissing:
    case EntryKind::kFile:
      break;
    default:
      return NotUsable(destination.kind, true);
  }
  // renameat replaces an existing destination file in one step, which gives the old-or-new
  // guarantee; a missing destination simply takes the name.
  if (renameat(source.parent.get(), source.name.c_str(), destination.parent.get(),
               destination.name.c_str()) != 0) {
    return ResultFromErrno(errno);
  }
  return Result::kOk;
}

Result CreateHandsetFolder(std::u16string_view path) {
  ResolvedPath target;
  Result r = ResolvePath(path, &target);
  if (!Ok(r)) return r;
  switch (target.kind) {
    case EntryKind::kMissing:
      break;
    case EntryKind::kFile:
    case EntryKind::kFolder:
      return Result::kExists;
    default:
      return NotUsable(target.kind, true);
  }
  // The 0777 mode is reduced by the umask.
  if (mkdirat(target.parent.get(), target.name.c_str(), 0777) != 0) return ResultFromErrno(errno);
  return Result::kOk;
}

Result ListHandsetFolder(std::u16string_view folder, std::u16string_view pattern,
                         std::vector<HandsetEntry>* entries) {
  entries->clear();
  ResolvedPath target;
  Result r = ResolveExistingFolder(folder, &target);
  if (!Ok(r)) return r;
  // Entries are collected with their on-disk UTF-8 names as sort keys, so the order is by bytes:
  // ".hidden", "MOD" and "Song2.DCF" come before "a.b.mlf".
  std::vector<std::pair<std::string, HandsetEntry>> found;
  r = ForEachEntry(
      target.parent.get(), target.name.c_str(), [&](int, const char* name, const struct stat& st) {
        // Only regular files and folders are listed. Names that fail the UTF-8 to UTF-16
        // conversion or do not match the pattern are skipped.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
        HandsetEntry e;
        if (!Ok(Utf8ToUtf16(name, &e.name)) || !MatchesHandsetPattern(e.name, pattern)) {
          return;
        }
        e.is_folder = S_ISDIR(st.st_mode);
        // Folders always report size 0.
        e.size = e.is_folder ? 0 : static_cast<uint64_t>(st.st_size);
        found.emplace_back(name, std::move(e));
      });
  if (!Ok(r)) return r;
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [name, e] : found) entries->push_back(std::move(e));
  return Result::kOk;
}

Result ReadHandsetFileHeads(std::u16string_view folder, std::u16string_view pattern, size_t bytes,
                            std::vector<HandsetFileHead>* heads) {
  heads->clear();
  ResolvedPath target;
  Result r = ResolveExistingFolder(folder, &target);
  if (!Ok(r)) return r;
  std::vector<std::pair<std::string, HandsetFileHead>> found;
  // One buffer of `bytes` bytes is reused for every file, and each head copies only the bytes read
  // into it.
  std::string head(bytes, '\0');
  r = ForEachEntry(target.parent.get(), target.name.c_str(),
                   [&](int dir, const char* name, const struct stat& st) {
                     if (!S_ISREG(st.st_mode)) return;
                     HandsetFileHead file;
                     if (!Ok(Utf8ToUtf16(name, &file.name)) ||
                         !MatchesHandsetPattern(file.name, pattern)) {
                       return;
                     }
                     // O_NONBLOCK: a pipe put there meanwhile never blocks the open.
                     UniqueFd fd(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                     struct stat opened;
                     // The descriptor is rechecked as a regular file because the entry may have
                     // changed after listing. A failed open or stat leaves the head empty but
                     // still lists the file.
                     if (fd.valid() && fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode)) {
                       size_t got = 0;
                       // pread at offset got does not depend on the descriptor's position. EINTR
                       // retries, while the end of the file or an error stops with what was read.
                       // Example: bytes 11 on "short" reads 5, the next pread returns 0, and the
                       // head is "short".
                       while (got < bytes) {
                         const ssize_t n = pread(fd.get(), head.data() + got, bytes - got,
                                                 static_cast<off_t>(got));
                         if (n < 0 && errno == EINTR) continue;
                         if (n <= 0) break;
                         got += static_cast<size_t>(n);
                       }
                       file.head.assign(head.data(), got);
                     }
                     found.emplace_back(name, std::move(file));
                   });
  if (!Ok(r)) return r;
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  heads->reserve(found.size());
  for (auto& [name, file] : found) heads->push_back(std::move(file));
  return Result::kOk;
}

bool HandsetFolderExists(std::u16string_view path) {
  ResolvedPath target;
  // A path that fails to resolve counts as absent.
  return Ok(ResolvePath(path, &target)) && target.kind == EntryKind::kFolder;
}

bool HandsetFileExists(std::u16string_view path) {
  ResolvedPath target;
  return Ok(ResolvePath(path, &target)) && target.kind == EntryKind::kFile;
}

bool MatchesHandsetPattern(std::u16string_view name, std::u16string_view pattern) {
  if (pattern.empty()) return true;
  if (WildcardMatch(name, pattern)) return true;
  // A pattern ending in ".*" also takes names without any extension ("*.*" takes every name).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*") {
    // "notes" fails "notes.*" because that pattern needs a dot, but it matches once the ".*" is
    // stripped; "*.*" likewise falls back to "*".
    return WildcardMatch(name, pattern.substr(0, pattern.size() - 2));
  }
  return false;
}

Result ResolveHandsetPath(std::u16string_view path, std::string* host_path) {
  ResolvedPath target;
  Result r = ResolvePath(path, &target);
  if (!Ok(r)) return r;
  // A link resolves as not found, and host_path is written only on success.
  if (target.kind == EntryKind::kSymlink) return Result::kNotFound;
  *host_path = target.host_path;
  return Result::kOk;
}

}  // namespace platform
