// StorageFiguresOf and StorageTotalOf (declared in handset_files.h): the size and free room of the internal storage
// and of the storage cards, which are folders directly under fs/ named in device.ini.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <optional>

#include "platform/code_page.h"
#include "platform/errno_result.h"
#include "platform/handset_files.h"
#include "platform/handset_path.h"
#include "platform/handset_root.h"

namespace platform {
namespace {

// Deeper trees than this are not counted further; it bounds the descriptors a walk holds open.
constexpr int kMaxWalkDepth = 64;

bool IsCardName(const std::string& utf8_name) {
  std::u16string name;
  if (!Ok(Utf8ToUtf16(utf8_name, &name))) return false;
  for (const std::string& card : Device().cards) {
    std::u16string card16;
    if (Ok(Utf8ToUtf16(card, &card16)) && SameNameIgnoringCase(name, card16)) return true;
  }
  return false;
}

// Bytes of the regular files under the folder `dir`/`name`, never following a symbolic link.
// With `skip_cards`, the cards directly inside are left out.
uint64_t BytesUnder(int dir, const char* name, bool skip_cards, int depth) {
  if (depth > kMaxWalkDepth) return 0;
  uint64_t total = 0;
  ForEachEntry(dir, name, [&](int folder, const char* entry, const struct stat& st) {
    if (S_ISREG(st.st_mode)) {
      total += static_cast<uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode) && !(skip_cards && IsCardName(entry))) {
      total += BytesUnder(folder, entry, false, depth + 1);
    }
  });
  return total;
}

// With `count_free` false only the total is wanted, and the stored bytes are not walked.
Result Measure(std::u16string_view folder, bool count_free, StorageFigures* figures) {
  *figures = StorageFigures{};
  ResolvedPath target;
  Result r = ResolveExistingFolder(folder, &target);
  if (!Ok(r)) return r;
  UniqueFd target_fd(openat(target.parent.get(), target.name.c_str(),
                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!target_fd.valid()) return ResultFromErrno(errno);
  struct statvfs disk;
  if (fstatvfs(target_fd.get(), &disk) != 0) return ResultFromErrno(errno);
  const uint64_t disk_total = static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize;
  const uint64_t disk_free = static_cast<uint64_t>(disk.f_bfree) * disk.f_frsize;

  // The storage is named by the first folder of the path.
  std::vector<std::string> names;
  SplitHandsetPath(folder, &names);
  UniqueFd root;
  r = OpenFsRoot(&root);
  if (!Ok(r)) return r;
  std::optional<uint64_t> configured;
  uint64_t stored = 0;
  if (!names.empty() && IsCardName(names.front())) {
    configured = Device().card_bytes;
    if (configured && count_free) {
      ResolvedPath card;
      std::u16string card_path;
      Utf8ToUtf16(names.front(), &card_path);
      if (Ok(ResolvePath(card_path, &card)) && card.kind == EntryKind::kFolder) {
        stored = BytesUnder(card.parent.get(), card.name.c_str(), false, 0);
      }
    }
  } else {
    configured = Device().internal_bytes;
    if (configured && count_free) stored = BytesUnder(root.get(), ".", true, 0);
  }
  if (!configured) {
    figures->total_bytes = disk_total;
    figures->free_bytes = disk_free;
    return Result::kOk;
  }
  figures->total_bytes = *configured;
  figures->free_bytes = std::min(*configured > stored ? *configured - stored : 0, disk_free);
  return Result::kOk;
}

}  // namespace

Result StorageFiguresOf(std::u16string_view folder, StorageFigures* figures) {
  return Measure(folder, true, figures);
}

Result StorageTotalOf(std::u16string_view folder, uint64_t* total_bytes) {
  StorageFigures figures;
  Result r = Measure(folder, false, &figures);
  *total_bytes = figures.total_bytes;
  return r;
}

}  // namespace platform
