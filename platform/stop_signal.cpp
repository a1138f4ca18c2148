/*
 * Turns SIGTERM and SIGINT into a posted window message: the handler writes one byte to a pipe,
 * and a detached relay thread reads each byte and posts the current target window and id. Only the
 * first call makes the pipe, starts the relay and installs the handler; later calls just change
 * the target.
 */
#include "platform/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/errno_result.h"
#include "platform/message_queue.h"

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<WindowHandle> g_window{nullptr};
std::atomic<uint32_t> g_message{0};

extern "C" void OnStopSignal(int) {
  // errno is saved and restored because the write may change it under the code the signal
  // interrupted.
  int saved = errno;
  char byte = 1;
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void Relay() {
  char byte;
  for (;;) {
    ssize_t n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    PostWindowMessage(g_window.load(), g_message.load(), 0, 0);
  }
}

}  // namespace

Result RelayStopSignals(WindowHandle window, uint32_t id) {
  g_window = window;
  g_message = id;
  if (g_pipe[0] >= 0) return Result::kOk;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return ResultFromErrno(errno);
  std::thread(Relay).detach();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return Result::kOk;
}

}  // namespace platform
