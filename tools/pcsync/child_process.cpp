/*
 * Wraps posix_spawn, waitpid and kill for pcsync's children. SpawnProcess copies environ without
 * the names that env replaces, appends env's pairs and starts the child in its own process group.
 * WaitForProcess polls with WNOHANG every 5 ms. KillProcess sends SIGKILL and reaps, and once
 * either has reaped a pid, that pid must not be passed again.
 */
#include "tools/pcsync/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace pcsync {

pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, std::string* error,
                   ChildOutput output) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    // An entry without '=' has the whole entry as its name, since substr to npos takes everything.
    if (!env.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // envp and argv point into strings that stay alive until posix_spawn returns.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The child gets a process group of its own: a Ctrl-C at the terminal reaches pcsync, which
  // finishes its frame and says goodbye, rather than killing the agent under it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (output == ChildOutput::kToStderr) {
    // The child's standard output becomes a copy of this process's standard error.
    posix_spawn_file_actions_adddup2(&files, STDERR_FILENO, STDOUT_FILENO);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    *error = "cannot start " + program + ": " + std::strerror(rc);
    return -1;
  }
  return pid;
}

std::optional<int> WaitForProcess(pid_t pid, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // For example, a child ended by SIGKILL (9) gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // EINTR tries again. Other errors, such as a pid already reaped, answer none, the same as a
    // child still running.
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void KillProcess(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  // Retries only when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace pcsync
