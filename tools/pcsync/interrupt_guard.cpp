#include "tools/pcsync/interrupt_guard.h"

#include <signal.h>
#include <unistd.h>

namespace pcsync {
namespace {

volatile sig_atomic_t g_requested = 0;
struct sigaction g_previous_int;
struct sigaction g_previous_term;

void OnSignal(int signal_number) {
  if (g_requested) {
    // The person asked twice: stop now, with the code the shell expects.
    _exit(128 + signal_number);
  }
  g_requested = 1;
  constexpr char kNote[] = "\ninterrupted: finishing the current frame (Ctrl-C again to quit)\n";
  ssize_t ignored = write(STDERR_FILENO, kNote, sizeof kNote - 1);
  (void)ignored;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  g_requested = 0;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // The frame in flight must complete, so interrupted calls carry on.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_previous_int);
  sigaction(SIGTERM, &action, &g_previous_term);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &g_previous_int, nullptr);
  sigaction(SIGTERM, &g_previous_term, nullptr);
}

bool InterruptRequested() { return g_requested != 0; }

}  // namespace pcsync
