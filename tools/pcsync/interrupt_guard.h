// Ctrl-C during a transfer. While an InterruptGuard lives, the first SIGINT (or SIGTERM) only
// sets a flag: the transfer loop reads it between frames, so the frame in flight completes, the
// goodbye goes out and the partial file stays on the handset for `put --resume` or the next
// `sync` to continue. A second signal ends the program at once. Commands that stop this way exit
// with kExitInterrupted. Create the guard on the main thread; the flag may be read anywhere.
#pragma once

namespace pcsync {

// The shell's code for a program ended by SIGINT (128 + 2).
constexpr int kExitInterrupted = 130;

class InterruptGuard {
 public:
  InterruptGuard();   // installs the handlers and clears the flag
  ~InterruptGuard();  // restores the handlers found at construction
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// True once a signal arrived while a guard was alive.
bool InterruptRequested();

}  // namespace pcsync
