/*
 * Writes diagnostic lines to standard error, each prefixed with the local time to the millisecond
 * and the kernel thread id. DebugSilenced reads HANDSET_QUIET once per process, and DebugPrint
 * checks it before formatting anything.
 */
#include "platform/debug.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

bool DebugSilenced() {
  // A function-local static is initialised once, even when several threads call this at the same
  // time, so the environment is read only on the first call.
  static const bool silenced = [] {
    const char* v = std::getenv("HANDSET_QUIET");
    // "" and "0" leave output on; "1", "00" or "no" all silence it.
    return v != nullptr && v[0] != '\0' && !(v[0] == '0' && v[1] == '\0');
  }();
  return silenced;
}

void DebugPrint(const char* format, ...) {
  if (DebugSilenced()) return;
  char line[1024];
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  int head = std::snprintf(line, sizeof line, "%02d:%02d:%02d.%03ld [%ld] ", local.tm_hour,
                           local.tm_min, local.tm_sec, now.tv_nsec / 1000000,
                           static_cast<long>(syscall(SYS_gettid)));
  // A negative result means a formatting error; treating it as 0 lets the message still go out
  // without a header.
  if (head < 0) head = 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + head, sizeof line - static_cast<size_t>(head), format, args);
  va_end(args);
  // One write per line keeps lines of different threads apart.
  size_t n = 0;
  while (n < sizeof line - 2 && line[n] != '\0') ++n;
  if (n == 0 || line[n - 1] != '\n') line[n++] = '\n';
  ssize_t ignored = write(STDERR_FILENO, line, n);
  (void)ignored;
}

}  // namespace platform
