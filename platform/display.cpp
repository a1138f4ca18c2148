/*
 * Gives the screen size from Device() and uses the whole screen, from 0,0, as the work area.
 */
#include "platform/display.h"

#include "platform/handset_root.h"

namespace platform {

int ScreenWidth() { return Device().screen_width; }
int ScreenHeight() { return Device().screen_height; }

WindowRect WorkArea() { return WindowRect{0, 0, ScreenWidth(), ScreenHeight()}; }

}  // namespace platform
