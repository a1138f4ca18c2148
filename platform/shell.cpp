/*
 * Draws the handset's menu bar straight into the screen framebuffer and keeps a process-wide
 * record of the shell parts that are hidden. A menu bar is a heap object holding its owner and
 * rectangle; HiddenShellParts returns the bits SetFullScreenState last stored.
 */
#include "platform/shell.h"

#include <atomic>

#include "platform/display.h"
#include "platform/framebuffer.h"
#include "platform/handset_root.h"

namespace platform {

struct MenuBar {
  WindowHandle owner = nullptr;
  WindowRect rect;
};

namespace {

constexpr uint32_t kMenuBarColor = 0x00303848;
constexpr uint32_t kMenuBarEdge = 0x00808898;

std::atomic<uint32_t> g_hidden{0};

}  // namespace

// The flags are ignored. The bar spans the full width and the bottom height rows: with height 26
// on a 320-row screen it covers rows 294 to 320, and its top row is drawn in the edge color.
MenuBarHandle CreateMenuBar(WindowHandle owner, uint32_t) {
  int height = Device().menu_bar_height;
  if (height <= 0 || !IsLiveWindow(owner)) return nullptr;
  int cx = ScreenWidth(), cy = ScreenHeight();
  auto* bar = new MenuBar{owner, WindowRect{0, cy - height, cx, cy}};
  Framebuffer& screen = Screen();
  screen.Fill(bar->rect, kMenuBarColor);
  screen.Fill(WindowRect{0, cy - height, cx, cy - height + 1}, kMenuBarEdge);
  return bar;
}

int MenuBarHeight(MenuBarHandle bar) { return bar != nullptr ? bar->rect.height() : 0; }

WindowRect MenuBarRect(MenuBarHandle bar) { return bar != nullptr ? bar->rect : WindowRect{}; }

Result SetFullScreenState(WindowHandle window, uint32_t state) {
  if (!IsLiveWindow(window)) return Result::kNotFound;
  using namespace full_screen;
  uint32_t hidden = g_hidden.load();
  // Each part's hide bit is applied before its show bit, so a state with both kHideTaskBar and
  // kShowTaskBar leaves the task bar shown. Only hide bits are ever stored.
  if ((state & kHideTaskBar) != 0) hidden |= kHideTaskBar;
  if ((state & kShowTaskBar) != 0) hidden &= ~kHideTaskBar;
  if ((state & kHideInputPanelButton) != 0) hidden |= kHideInputPanelButton;
  if ((state & kShowInputPanelButton) != 0) hidden &= ~kHideInputPanelButton;
  if ((state & kHideStartIcon) != 0) hidden |= kHideStartIcon;
  if ((state & kShowStartIcon) != 0) hidden &= ~kHideStartIcon;
  g_hidden = hidden;
  return Result::kOk;
}

uint32_t HiddenShellParts() { return g_hidden.load(); }

void HandleActivation(WindowHandle window, uintptr_t first, intptr_t, ActivationRecord*, uint32_t) {
  // Only a nonzero first brings the window to the foreground; the record and the other arguments
  // are unused.
  if (first != 0) SetForegroundWindow(window);
}

}  // namespace platform
