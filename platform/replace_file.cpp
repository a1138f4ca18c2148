/*
 * Replaces a file by writing a uniquely named temporary in the same folder and renaming it over
 * the target. On any failure the temporary is removed and errno is mapped to a Result.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/errno_result.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

std::atomic<unsigned> g_temp_counter{0};

}  // namespace

Result ReplaceFileText(const std::string& path, std::string_view text) {
  // Process and counter: two threads or two processes never write the same temporary.
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(getpid()),
                g_temp_counter++);
  const std::string temporary = path + suffix;
  // O_EXCL makes a leftover file with the same name a failure rather than something written into.
  UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) return ResultFromErrno(errno);
  int error = 0;
  while (!text.empty()) {
    ssize_t n = write(fd.get(), text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as EIO so the loop cannot spin.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  // A close error is kept only when nothing failed before, so the first failure is what gets
  // reported.
  if (close(fd.Release()) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return Result::kOk;
  unlink(temporary.c_str());
  return ResultFromErrno(error);
}

}  // namespace platform
