/*
 * Starts handset programs with posix_spawn and wraps each child in a ChildProcess that polls
 * waitpid for its end. Once reaped, the exit code is cached. A ChildProcess destroyed before that
 * hands the pid to a detached thread that blocks until the process ends, so no zombie is left.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/errno_result.h"
#include "platform/handset_path.h"
#include "platform/handset_root.h"

extern char** environ;

namespace platform {
namespace {

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A process ended by a signal maps above the normal exit range: SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

class ChildProcess : public StartedProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess() override {
    if (reaped_) return;
    int status = 0;
    // A child that has already ended is reaped here without starting a thread.
    if (waitpid(pid_, &status, WNOHANG) == pid_) return;
    // Detached: a thread of ours reaps it whenever it ends.
    pid_t pid = pid_;
    std::thread([pid] {
      int ignored = 0;
      while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }

  Result WaitForExit(int timeout_ms, int* exit_code) override {
    if (!reaped_) {
      // A zero or negative timeout puts the deadline at or before now, so the loop polls once and
      // returns kTimedOut if the process is still running.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
      for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
          reaped_ = true;
          exit_code_ = ExitCodeOf(status);
          break;
        }
        if (done < 0 && errno != EINTR) return ResultFromErrno(errno);
        if (std::chrono::steady_clock::now() >= deadline) return Result::kTimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    // After reaping, later calls return the cached exit code at once, since the pid can no longer
    // be waited for.
    if (exit_code != nullptr) *exit_code = exit_code_;
    return Result::kOk;
  }

  int pid() const override { return pid_; }

 private:
  pid_t pid_;
  bool reaped_ = false;
  int exit_code_ = 0;
};

}  // namespace

Result StartHandsetProgram(std::u16string_view program, std::u16string_view command_line,
                           std::unique_ptr<StartedProcess>* process) {
  ResolvedPath resolved;
  Result r = ResolvePath(program, &resolved);
  if (!Ok(r)) return r;
  if (resolved.kind == EntryKind::kMissing) return Result::kNotFound;
  if (resolved.kind != EntryKind::kFile) return Result::kAccessDenied;
  std::string argument;
  if (!Ok(Utf16ToUtf8(command_line, &argument))) return Result::kInvalid;
  if (access(resolved.host_path.c_str(), X_OK) != 0) return Result::kAccessDenied;

  std::string root = "HANDSET_ROOT=" + HandsetRoot();
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // Any inherited HANDSET_ROOT is dropped and this process's root appended, so the child sees
    // exactly one, even when the root is empty.
    if (std::string_view(*e).starts_with("HANDSET_ROOT=")) continue;
    env.push_back(*e);
  }
  env.push_back(root.data());
  env.push_back(nullptr);
  std::string path = resolved.host_path;
  char* argv[] = {path.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int error = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, env.data());
  // ENOENT maps to kNotFound and every other spawn error to kAccessDenied.
  if (error != 0) return error == ENOENT ? Result::kNotFound : Result::kAccessDenied;
  auto child = std::make_unique<ChildProcess>(pid);
  // With a null process the ChildProcess is destroyed on return, which detaches its reaper.
  if (process != nullptr) *process = std::move(child);
  return Result::kOk;
}

}  // namespace platform
