/*
 * Serialises every read and change of one handset's registry.reg, both within this process and
 * across processes. RegistryLock takes the process mutex when it is built and an flock in Acquire.
 * LoadRegistryFile reads under the shared flock. UpdateRegistryFile reads, runs the caller's
 * change and, only when that answers true, clears leftover temporaries and swaps in new text
 * through ReplaceFile. StampRegistryFile uses stat alone, without the lock.
 */
#include "platform/registry_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string_view>

#include "platform/debug.h"
#include "platform/errno_result.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr std::string_view kTempPrefix = "registry.reg.tmp-";

std::mutex g_registry_mutex;
// Numbers temporary files within this process; with the pid beside it, e.g.
// registry.reg.tmp-1234-0, no two live writers pick the same name.
std::atomic<unsigned> g_temp_counter{0};

// A child forked while another thread holds the mutex would otherwise inherit it locked.
struct ForkGuard {
  // Registered once at static initialisation: fork's prepare handler takes the mutex, and the
  // parent and child handlers each release it afterwards.
  ForkGuard() {
    pthread_atfork([] { g_registry_mutex.lock(); }, [] { g_registry_mutex.unlock(); },
                   [] { g_registry_mutex.unlock(); });
  }
} g_fork_guard;

// Members are built in declaration order, so the mutex is held from construction, even when
// Acquire fails, and is released only after fd_ closes. std::mutex is not recursive, so a change
// run by UpdateRegistryFile must not call LoadRegistryFile or UpdateRegistryFile on the same
// thread.
class RegistryLock {
 public:
  // `how` is LOCK_SH or LOCK_EX.
  Result Acquire(const std::string& handset_root, int how) {
    if (handset_root.empty()) return Result::kNotFound;
    std::string run = handset_root + "/run";
    if (mkdir(run.c_str(), 0755) != 0 && errno != EEXIST) return ResultFromErrno(errno);
    std::string path = run + "/registry.lock";
    fd_.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd_.valid()) return ResultFromErrno(errno);
    // flock blocks until granted; a signal interrupting the wait just restarts it.
    while (flock(fd_.get(), how) != 0) {
      if (errno != EINTR) return ResultFromErrno(errno);
    }
    return Result::kOk;
  }

 private:
  std::lock_guard<std::mutex> in_process_{g_registry_mutex};
  UniqueFd fd_;  // closing it releases the flock
};

// When open fails, *text is left untouched; otherwise it is cleared and filled in 64 KiB pieces
// until read returns 0.
Result ReadWholeFile(const std::string& path, std::string* text) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return ResultFromErrno(errno);
  text->clear();
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ResultFromErrno(errno);
    if (n == 0) return Result::kOk;
    text->append(chunk, static_cast<size_t>(n));
  }
}

// write may take only part of the buffer, so the remainder is resent; EINTR retries without losing
// progress.
Result WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ResultFromErrno(errno);
    text.remove_prefix(static_cast<size_t>(n));
  }
  return Result::kOk;
}

// Only a writer creates temporary files, and only while it holds the exclusive lock: any found
// by the lock's holder were left by a writer that died.
void RemoveStaleTemporaries(const std::string& handset_root) {
  // Best effort: an unreadable folder or a failed unlink leaves the file to a later writer.
  DIR* dir = opendir(handset_root.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(kTempPrefix)) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

Result ReplaceFile(const std::string& handset_root, const std::string& text) {
  const std::string target = handset_root + "/registry.reg";
  const std::string temp = handset_root + "/" + std::string(kTempPrefix) +
                           std::to_string(getpid()) + "-" + std::to_string(g_temp_counter++);
  mode_t mode = 0644;
  struct stat st;
  // A replacement keeps the permission bits of the file it replaces, special bits included; a
  // first file gets 0644, reduced by the umask.
  if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd.valid()) return ResultFromErrno(errno);
  Result r = WriteAll(fd.get(), text);
  // Flushed before the rename, so once registry.reg names the new file its contents are on disk.
  if (r == Result::kOk && fsync(fd.get()) != 0) r = ResultFromErrno(errno);
  // Closed before the rename; a failed write, flush or rename unlinks the temporary and leaves
  // registry.reg as it was.
  fd.Reset();
  if (r == Result::kOk && rename(temp.c_str(), target.c_str()) != 0) r = ResultFromErrno(errno);
  if (r != Result::kOk) {
    unlink(temp.c_str());
    return r;
  }
  // Flushing the folder makes the rename durable; a failure here is ignored because the new file
  // is already in place.
  UniqueFd dir(open(handset_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
  return Result::kOk;
}

Result ReadDocument(const std::string& handset_root, RegistryDocument* doc,
                    std::string* problem_out = nullptr) {
  std::string text;
  Result r = ReadWholeFile(handset_root + "/registry.reg", &text);
  // A missing or unreadable file empties *doc and passes the error up; UpdateRegistryFile treats
  // kNotFound as an empty registry.
  if (r != Result::kOk) {
    *doc = RegistryDocument{};
    return r;
  }
  std::string problem;
  const bool parsed = doc->Parse(text, &problem);
  if (problem_out != nullptr) *problem_out = parsed ? std::string() : problem;
  if (!parsed) {
    // Said once per distinct problem: every access reads the file again.
    static std::string last_problem;
    // last_problem is shared by every handset and thread, but it is reached only under
    // RegistryLock, whose mutex orders these accesses.
    if (problem != last_problem) {
      last_problem = problem;
      DebugPrint("%s/registry.reg: %s (the line is kept and ignored)", handset_root.c_str(),
                 problem.c_str());
    }
  }
  return Result::kOk;
}

}  // namespace

// A rename changes device or inode, and an in-place rewrite changes size or the times, so either
// kind of save gives a different stamp.
bool RegistryFileStamp::operator==(const RegistryFileStamp& o) const {
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
         changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

RegistryFileStamp StampRegistryFile(const std::string& handset_root) {
  RegistryFileStamp stamp;
  struct stat st;
  // A file that cannot be stat'ed yields the default stamp, so any two absent files compare equal.
  if (stat((handset_root + "/registry.reg").c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return stamp;
}

Result LoadRegistryFile(const std::string& handset_root, RegistryDocument* doc,
                        std::string* problem) {
  RegistryLock lock;
  Result r = lock.Acquire(handset_root, LOCK_SH);
  if (r != Result::kOk) return r;
  return ReadDocument(handset_root, doc, problem);
}

Result UpdateRegistryFile(const std::string& handset_root,
                          const std::function<bool(RegistryDocument&)>& change) {
  RegistryLock lock;
  Result r = lock.Acquire(handset_root, LOCK_EX);
  if (r != Result::kOk) return r;
  RegistryDocument doc;
  r = ReadDocument(handset_root, &doc);
  if (r != Result::kOk && r != Result::kNotFound) return r;
  // A change that answers false leaves the file and any temporaries untouched.
  if (!change(doc)) return Result::kOk;
  RemoveStaleTemporaries(handset_root);
  return ReplaceFile(handset_root, doc.Serialize());
}

}  // namespace platform
