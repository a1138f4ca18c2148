/*
 * Answers three PC queries on the handset's files: reading a whole file into a long result,
 * totalling the file sizes under a folder pattern, and giving one file's size. Each query takes
 * its path or pattern from the request payload's text field and uses file_access for every file
 * operation. Failures are reported as wire status codes, and the sizes returned stay within int32
 * range.
 */
#include "agent/content/file_queries.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "agent/content/content_descriptor.h"
#include "agent/content/file_access.h"
#include "agent/protocol/wire/status.h"
#include "platform/code_page.h"
#include "platform/handset_files.h"
#include "platform/system_information.h"

namespace agent {
namespace {

constexpr size_t kReadBlockSize = 1024;
// The folder total saturates at INT32_MAX, and a whole-file read larger than this is refused.
constexpr int64_t kLargestSize = std::numeric_limits<int32_t>::max();

// Narrows a 64-bit size for the 32-bit reply: FileSizeOf's -8 stays -8, and 3,000,000,000 becomes
// 2,147,483,647.
int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), kLargestSize));
}

}  // namespace

int32_t ReadWholeFileCommand(const Request& request, LongResult* result) {
  const std::string_view path = FieldText(request.payload);
  // The size is taken before the open, so a path whose size cannot be read returns the no-size
  // status without an open being tried.
  const int64_t size = FileSizeOf(path);
  if (size < 0) return wire::kStatusNoSize;
  FileHandle file = FileOpen(path, OpenMode::kRead);
  if (!file) return wire::kStatusCannotOpen;
  // The whole file is held until the PC has read it back; more than the handset has free would
  // end the agent rather than the request.
  if (size > kLargestSize || static_cast<uint64_t>(size) > platform::AvailablePhysicalMemory() ||
      !AllocateLongResult(static_cast<size_t>(size), result)) {
    return wire::kStatusNoMemory;
  }
  size_t filled = 0;
  // Reads in 1 KiB blocks, and a read returning 0 ends the loop early.
  while (filled < result->size) {
    const size_t n = FileRead(file, result->data.get() + filled,
                              std::min(kReadBlockSize, result->size - filled));
    if (n == 0) break;
    filled += n;
  }
  // A file that shrank since its size was taken is sent as far as it reaches.
  result->size = filled;
  return kStatusSuccess;
}

// Lists the entries that match the pattern in its folder, adds each file's positive size and
// descends into subfolders with "\*.*". For example, "\Music\*.mp3" splits into "\Music\" and
// "*.mp3", and a subfolder Rock is then walked as "\Music\Rock\*.*". Below the top level, every
// file counts, not only those matching the pattern.
void WalkFolderSize(std::string_view pattern, int64_t* total) {
  const size_t last_backslash = pattern.rfind('\\');
  // With no backslash, the folder is empty and the whole pattern is the name.
  const std::string_view folder = last_backslash == std::string_view::npos
                                      ? std::string_view{}
                                      : pattern.substr(0, last_backslash + 1);
  std::u16string wide_folder, wide_pattern;
  if (!ToPlatformPath(folder, &wide_folder) ||
      !ToPlatformPath(pattern.substr(folder.size()), &wide_pattern)) {
    return;
  }
  std::vector<platform::HandsetEntry> entries;
  if (!platform::Ok(platform::ListHandsetFolder(wide_folder, wide_pattern, &entries))) return;
  for (const platform::HandsetEntry& entry : entries) {
    std::string name;
    if (!platform::Ok(platform::Utf16ToMultiByte(entry.name, &name))) continue;
    const std::string path = std::string(folder) + name;
    if (entry.is_folder) {
      // Names starting with a dot, such as "." and "..", are skipped so the walk does not climb
      // back up.
      if (!name.starts_with('.')) WalkFolderSize(path + "\\*.*", total);
    } else {
      const int64_t size = FileSizeOf(path);
      // The total is capped after each addition, so it never passes what the reply can carry.
      if (size > 0) *total = std::min(*total + size, kLargestSize);
    }
  }
}

int32_t FolderTotalSizeCommand(const Request& request, int32_t* size) {
  *size = 0;
  const std::string_view pattern = FieldText(request.payload);
  if (pattern.empty()) return wire::kStatusEmptyQuery;
  int64_t total = 0;
  WalkFolderSize(pattern, &total);
  *size = ClampToInt32(total);
  // A zero total, whether from no files, only empty files or an unlistable folder, is reported as
  // an empty query.
  return *size > 0 ? kStatusSuccess : wire::kStatusEmptyQuery;
}

int32_t FileSizeCommand(const Request& request, int32_t* size) {
  *size = 0;
  const std::string_view path = FieldText(request.payload);
  if (path.empty()) return wire::kStatusEmptyQuery;
  *size = ClampToInt32(FileSizeOf(path));
  // An empty file, and -8 from an unopenable path, both give the no-size status, with *size still
  // holding 0 or -8.
  return *size > 0 ? kStatusSuccess : wire::kStatusNoSize;
}

}  // namespace agent
