// The handset's display geometry: the screen size from device.ini and the work area, the part
// of the screen that application windows get by default. Any thread.
#pragma once

#include "platform/window.h"

namespace platform {

int ScreenWidth();
int ScreenHeight();

// The screen less what the shell keeps for itself. The emulated shell draws no task bar, so the
// work area starts at the top of the screen.
WindowRect WorkArea();

}  // namespace platform
