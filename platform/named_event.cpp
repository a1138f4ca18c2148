#include "platform/named_event.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/errno_result.h"
#include "platform/handset_root.h"
#include "platform/replace_file.h"

namespace platform {
namespace {

std::string EventsDir() { return RunDir() + "/events"; }

// Letters, digits, "_", "-" and "." (not leading) stay; every other byte becomes %XX, so a name
// can never leave the folder or collide with another.
std::string FileName(std::string_view name) {
  std::string file;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || (c == '.' && i > 0);
    if (plain) {
      file += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      file += hex;
    }
  }
  return file;
}

Result EnsureEventsDir() {
  if (!EnsureRunDir()) return ResultFromErrno(errno);
  if (mkdir(EventsDir().c_str(), 0755) != 0 && errno != EEXIST) return ResultFromErrno(errno);
  return Result::kOk;
}

// Replaces the state in one step, so a reader sees the old state or the new, never neither.
Result WriteState(std::string_view name, char state) {
  Result r = EnsureEventsDir();
  if (!Ok(r)) return r;
  return ReplaceFileText(NamedEventFile(name), std::string_view(&state, 1));
}

}  // namespace

std::string NamedEventFile(std::string_view name) { return EventsDir() + "/" + FileName(name); }

bool NamedEventSignalled(std::string_view name) {
  if (name.empty()) return false;
  int fd = open(NamedEventFile(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char state = '0';
  bool read_one = read(fd, &state, 1) == 1;
  close(fd);
  return read_one && state == '1';
}

Result OpenNamedEvent(std::string_view name) {
  if (name.empty()) return Result::kInvalid;
  Result r = EnsureEventsDir();
  if (!Ok(r)) return r;
  // Made beside and linked into place: of two creators one wins, and an existing event (perhaps
  // signalled already) is never overwritten.
  std::string path = NamedEventFile(name);
  std::string temporary =
      path + ".new-" + std::to_string(getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ResultFromErrno(errno);
  bool written = write(fd, "0", 1) == 1;
  close(fd);
  int error = written ? (link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno) : EIO;
  unlink(temporary.c_str());
  return error == 0 || error == EEXIST ? Result::kOk : ResultFromErrno(error);
}

Result SignalNamedEvent(std::string_view name) {
  if (name.empty()) return Result::kInvalid;
  return WriteState(name, '1');
}

Result ResetNamedEvent(std::string_view name) {
  if (name.empty()) return Result::kInvalid;
  return WriteState(name, '0');
}

Result WaitNamedEvent(std::string_view name, int timeout_ms) {
  if (name.empty()) return Result::kInvalid;
  Result r = EnsureEventsDir();
  if (!Ok(r)) return r;
  // The folder is watched before the first look, so a signal between the two is not missed.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0) {
    inotify_add_watch(watch, EventsDir().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  Result result = Result::kTimedOut;
  for (;;) {
    if (NamedEventSignalled(name)) {
      result = Result::kOk;
      break;
    }
    int wait_ms = 100;  // without a watch, or should one be lost, look again this often
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      if (left.count() < wait_ms) wait_ms = static_cast<int>(left.count());
    }
    if (watch >= 0) {
      pollfd p = {watch, POLLIN, 0};
      if (poll(&p, 1, wait_ms) > 0) {
        char drain[4096];
        while (read(watch, drain, sizeof drain) > 0) {
        }
      }
    } else {
      usleep(static_cast<useconds_t>(wait_ms) * 1000);
    }
  }
  if (watch >= 0) close(watch);
  return result;
}

}  // namespace platform
