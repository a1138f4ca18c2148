/*
 * Wraps the platform's handset file calls for the content services. Each path is cut at its first
 * zero byte and converted from the handset's multibyte code page into a bounded UTF-16 buffer. A
 * call fails when the conversion fails or does not fit that buffer. Open streams are owned by
 * FileHandle and closed by emptying it, and every stream call on an empty handle returns 0, false
 * or -1 without reaching the platform. Writes also pass through a process-wide byte budget, which
 * only SetWriteRoomForTesting sets, so a storage running full can be imitated.
 */
#include "agent/content/file_access.h"

#include <algorithm>
#include <vector>

#include "platform/code_page.h"

namespace agent {
namespace {

// The capacity RenamePath and CreateOneFolder convert into: 255 characters and the terminator.
constexpr size_t kShortPathUnits = 256;
// 259 path bytes plus the terminator give 260 units.
constexpr size_t kPathUnits = kMaxPathLength + 1;
// The size reported for any path that cannot be opened for reading or measured.
constexpr int64_t kSizeUnreadable = -8;

// Bytes the writes may still store; negative when writes are not limited (SetWriteRoomForTesting).
int64_t g_write_room = -1;

// A value outside the enum, such as static_cast<OpenMode>(7), sets *known to false. The kRead
// returned in that case goes unused, because FileOpen fails first.
platform::FileMode PlatformMode(OpenMode mode, bool* known) {
  *known = true;
  switch (mode) {
    case OpenMode::kRead:
      return platform::FileMode::kRead;
    case OpenMode::kAppend:
      return platform::FileMode::kAppend;
    case OpenMode::kUpdate:
      return platform::FileMode::kUpdate;
    case OpenMode::kCreate:
      return platform::FileMode::kCreate;
  }
  *known = false;
  return platform::FileMode::kRead;
}

// kEnd, and any value outside the enum, both become a seek from the end.
platform::SeekOrigin PlatformOrigin(SeekFrom origin) {
  switch (origin) {
    case SeekFrom::kStart:
      return platform::SeekOrigin::kStart;
    case SeekFrom::kCurrent:
      return platform::SeekOrigin::kCurrent;
    case SeekFrom::kEnd:
      break;
  }
  return platform::SeekOrigin::kEnd;
}

}  // namespace

bool ToPlatformPath(std::string_view path, std::u16string* out, size_t capacity_units) {
  out->clear();
  if (capacity_units == 0) return false;
  // Paths are C strings: a zero byte ends one.
  path = path.substr(0, path.find('\0'));
  // One unit is held back for the terminator, so a capacity of 260 accepts at most 259 converted
  // units; a longer path makes the conversion report failure.
  std::vector<char16_t> buffer(capacity_units - 1);
  size_t written = 0;
  if (!platform::Ok(platform::MultiByteToUtf16(path, buffer.data(), buffer.size(), &written))) {
    return false;
  }
  out->assign(buffer.data(), written);
  return true;
}

FileHandle FileOpen(std::string_view path, OpenMode mode) {
  bool known = false;
  platform::FileMode platform_mode = PlatformMode(mode, &known);
  std::u16string wide;
  FileHandle file;
  if (!known || !ToPlatformPath(path, &wide, kPathUnits)) return file;
  platform::OpenHandsetFile(wide, platform_mode, &file);
  return file;
}

void FileClose(FileHandle& file) { file.reset(); }

size_t FileRead(const FileHandle& file, void* buffer, size_t n) {
  return file ? file->Read(buffer, n) : 0;
}

size_t FileWrite(const FileHandle& file, const void* buffer, size_t n) {
  if (!file) return 0;
  // A negative budget means no limit, and the write goes straight to the platform.
  if (g_write_room < 0) return file->Write(buffer, n);
  // With 2 bytes of room, a 3-byte write stores 2 and returns 2; every later write then returns 0
  // without calling the platform.
  const size_t allowed = std::min(n, static_cast<size_t>(g_write_room));
  const size_t written = allowed == 0 ? 0 : file->Write(buffer, allowed);
  g_write_room -= static_cast<int64_t>(written);
  return written;
}

void SetWriteRoomForTesting(int64_t bytes) { g_write_room = bytes; }

bool FileReadLine(const FileHandle& file, char* buffer, size_t size) {
  // Room for one byte and the zero at least; with less no line could ever be delivered.
  if (!file || size < 2) return false;
  // Only a positive count from ReadLine counts as a delivered line.
  return file->ReadLine(buffer, size) > 0;
}

int64_t FileSeek(const FileHandle& file, int64_t offset, SeekFrom origin) {
  return file ? file->Seek(offset, PlatformOrigin(origin)) : -1;
}

int64_t FileSizeOf(std::string_view path) {
  FileHandle file = FileOpen(path, OpenMode::kRead);
  if (!file) return kSizeUnreadable;
  // Seeking to the end yields the size, and the file closes when the handle leaves scope.
  int64_t size = file->Seek(0, platform::SeekOrigin::kEnd);
  return size < 0 ? kSizeUnreadable : size;
}

int DeletePath(std::string_view path) {
  std::u16string wide;
  if (!ToPlatformPath(path, &wide, kPathUnits)) return -1;
  return platform::Ok(platform::DeleteHandsetFile(wide)) ? 0 : -1;
}

int RenamePath(std::string_view from, std::string_view to) {
  std::u16string wide_from, wide_to;
  // Both sides use the 256-unit capacity, so a name longer than 255 on either side fails before
  // the platform is asked.
  if (!ToPlatformPath(from, &wide_from, kShortPathUnits) ||
      !ToPlatformPath(to, &wide_to, kShortPathUnits)) {
    return -1;
  }
  return platform::Ok(platform::RenameHandsetPath(wide_from, wide_to)) ? 0 : -1;
}

int CreateOneFolder(std::string_view path) {
  std::u16string wide;
  if (!ToPlatformPath(path, &wide, kShortPathUnits)) return -1;
  return platform::Ok(platform::CreateHandsetFolder(wide)) ? 0 : -1;
}

int ReplaceFile(std::string_view replacement, std::string_view target) {
  std::u16string wide_replacement, wide_target;
  if (!ToPlatformPath(replacement, &wide_replacement, kPathUnits) ||
      !ToPlatformPath(target, &wide_target, kPathUnits)) {
    return -1;
  }
  return platform::Ok(platform::ReplaceHandsetFile(wide_replacement, wide_target)) ? 0 : -1;
}

// Any position past the end of a view reads as 0, so a shorter string compares as if it ended in a
// zero byte. For example, "ab" against "abc" with n=3 gives 0 - 'c' at index 2, which is negative.
// When both sides reach 0 together, the compare stops as it would at a terminator.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b, size_t n) {
  auto fold = [](std::string_view s, size_t i) -> int {
    unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  };
  for (size_t i = 0; i < n; ++i) {
    int ca = fold(a, i), cb = fold(b, i);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

}  // namespace agent
