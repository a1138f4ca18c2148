// The handset's shell around application windows: the menu bar at the bottom of the screen
// (height from device.ini [device] menu_bar_height; a handset with height 0 has none), the
// full-screen state (task bar, input-panel button, Start icon) and activation bookkeeping.
// State is per process; any thread.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace platform {

// Flags of a new menu bar.
inline constexpr uint32_t kMenuBarEmpty = 0x1;
inline constexpr uint32_t kMenuBarNoInputPanelButton = 0x4;

struct MenuBar;  // opaque
using MenuBarHandle = MenuBar*;

// Creates the menu bar of `owner` and draws it (empty) along the bottom of the screen. Null
// when the handset has no menu bar.
MenuBarHandle CreateMenuBar(WindowHandle owner, uint32_t flags);
// Its height in pixels; 0 for null.
int MenuBarHeight(MenuBarHandle bar);
WindowRect MenuBarRect(MenuBarHandle bar);

// Full-screen state bits, applied in the order given by the caller.
namespace full_screen {
inline constexpr uint32_t kShowTaskBar = 0x01;
inline constexpr uint32_t kHideTaskBar = 0x02;
inline constexpr uint32_t kShowInputPanelButton = 0x04;
inline constexpr uint32_t kHideInputPanelButton = 0x08;
inline constexpr uint32_t kShowStartIcon = 0x10;
inline constexpr uint32_t kHideStartIcon = 0x20;
}  // namespace full_screen

// Applies show/hide bits for `window`; kNotFound when the window is gone.
Result SetFullScreenState(WindowHandle window, uint32_t state);

// What the shell currently hides, as the kHide... bits.
uint32_t HiddenShellParts();

// The shell's activation bookkeeping for a window that got message::kActivate.
struct ActivationRecord {
  uint32_t size = 12;
  uint32_t fields[2] = {0, 0};
};
void HandleActivation(WindowHandle window, uintptr_t first, intptr_t second,
                      ActivationRecord* record, uint32_t flags);

}  // namespace platform
