// Debug output: the one diagnostic channel of every handset process. Lines go to standard error
// with a time stamp and the calling thread; HANDSET_QUIET=1 in the environment silences them.
// Nothing is ever logged to files. Safe to call from any thread.
#pragma once

namespace platform {

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when debug output is silenced (HANDSET_QUIET set to anything but "0" or empty).
bool DebugSilenced();

}  // namespace platform
