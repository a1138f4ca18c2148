// Key events of the handset: a program injects a key press or release, and the handset's phone
// software (or any other watcher) reads them in order. The keys of a handset are one log,
// run/keys.log, one line per event ("<key> <flags> <extra> <pid>", numbers in hex), appended in
// one write each so that events of several processes never mix. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/result.h"

namespace platform {

inline constexpr uint32_t kKeyFlagUp = 0x2;      // the key is released
inline constexpr uint32_t kKeyFlagSilent = 0x4;  // no click

struct KeyEvent {
  uint8_t key = 0;
  uint32_t flags = 0;
  uintptr_t extra = 0;  // the injector's extra information
  uint32_t pid = 0;     // the process that injected it
};

Result InjectKey(uint8_t key, uint32_t flags, uintptr_t extra);

// The events from byte offset *position of the log on; *position moves past them. An event
// being written (its line not ended yet) waits for the next call.
Result ReadKeyEvents(size_t* position, std::vector<KeyEvent>* events);

// The end of the log now: watchers that start there see only later keys.
size_t KeyLogEnd();

}  // namespace platform
