/*
 * Stores a handset's key events in one append-only log under run/. InjectKey writes each event as
 * one hex text line in a single O_APPEND write. ReadKeyEvents reads from the caller's byte offset
 * and parses only lines that have ended. KeyLogEnd gives the offset where a watcher starts.
 */
#include "platform/key_events.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/errno_result.h"
#include "platform/handset_root.h"

namespace platform {
namespace {

std::string KeyLog() { return RunDir() + "/keys.log"; }

}  // namespace

Result InjectKey(uint8_t key, uint32_t flags, uintptr_t extra) {
  if (!EnsureRunDir()) return ResultFromErrno(errno);
  char line[96];
  // Two hex digits for the key plus three hex numbers take at most about 60 bytes, well within 96.
  int n = std::snprintf(line, sizeof line, "%02x %x %" PRIxPTR " %x\n", key, flags, extra,
                        static_cast<unsigned>(getpid()));
  int fd = open(KeyLog().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return ResultFromErrno(errno);
  ssize_t written = write(fd, line, static_cast<size_t>(n));
  int error = errno;
  close(fd);
  // A short write counts as a failure, with the errno that was saved before close.
  return written == n ? Result::kOk : ResultFromErrno(error);
}

size_t KeyLogEnd() {
  struct stat st;
  // With no log yet, the end is 0, so a watcher sees every key from the first one.
  return stat(KeyLog().c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

Result ReadKeyEvents(size_t* position, std::vector<KeyEvent>* events) {
  events->clear();
  int fd = open(KeyLog().c_str(), O_RDONLY | O_CLOEXEC);
  // A missing log simply means no events yet.
  if (fd < 0) return errno == ENOENT ? Result::kOk : ResultFromErrno(errno);
  std::string text;
  char buffer[4096];
  ssize_t n;
  off_t at = static_cast<off_t>(*position);
  while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  close(fd);
  size_t start = 0, end;
  // Text after the last newline is not consumed. For example, a trailing "7e 6" waits for the next
  // call.
  while ((end = text.find('\n', start)) != std::string::npos) {
    unsigned key = 0, flags = 0, pid = 0;
    uintmax_t extra = 0;
    std::string line = text.substr(start, end - start);
    // A malformed line, or a key over 0xFF, is dropped, but its bytes are still consumed.
    if (std::sscanf(line.c_str(), "%x %x %jx %x", &key, &flags, &extra, &pid) == 4 && key <= 0xFF) {
      events->push_back({static_cast<uint8_t>(key), flags, static_cast<uintptr_t>(extra), pid});
    }
    start = end + 1;
  }
  *position += start;
  return Result::kOk;
}

}  // namespace platform
