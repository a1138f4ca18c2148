// SIGTERM and SIGINT as a window message: the handler only writes a byte to a pipe; a relay
// thread reads it and posts `id` to the window, so the window's own thread runs whatever the
// program does to stop. Call once, from any thread; later calls retarget the relay.
#pragma once

#include <cstdint>

#include "platform/result.h"
#include "platform/window.h"

namespace platform {

Result RelayStopSignals(WindowHandle window, uint32_t id);

}  // namespace platform
