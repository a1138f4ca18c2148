#include "agent/app/main_window.h"

#include <iterator>
#include <memory>

#include "agent/app/progress_animation.h"
#include "agent/app/progress_artwork.h"
#include "agent/app/start_gates.h"
#include "agent/protocol/sync_session.h"
#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/message_queue.h"
#include "platform/registry_notification.h"
#include "platform/shell.h"
#include "platform/stop_signal.h"

namespace agent {
namespace {

constexpr uint32_t kMainWindowStyle = 0x10010000;  // visible, plus the shell's tab-stop bit

// Window state. Never destroyed: the animation thread may still draw while the process ends.
struct MainWindowState {
  platform::WindowHandle window = nullptr;
  platform::ActivationRecord activation;
  ProgressAnimation* animation = nullptr;
  std::unique_ptr<platform::IndexedBitmap> bar_image;
  platform::MemoryDrawingContext paint_context;
  platform::MenuBarHandle menu_bar = nullptr;
  std::unique_ptr<platform::RegistryWatch> battery_watch;
};

MainWindowState& State() {
  static MainWindowState* state = new MainWindowState;
  return *state;
}

intptr_t OnCreate(platform::WindowHandle window, uintptr_t, intptr_t) {
  MainWindowState& s = State();
  // The session starts once per process, whatever asks again.
  if (s.window != nullptr) return 0;
  s.activation = platform::ActivationRecord{};
  s.window = window;
  platform::RelayStopSignals(window, kStopRequestMessage);
  s.animation = new ProgressAnimation(LoadAgentBitmap(kAnimationStripId));
  s.menu_bar = platform::CreateMenuBar(
      window, platform::kMenuBarEmpty | platform::kMenuBarNoInputPanelButton);
  StartAnimationThread(s.animation, window, platform::MenuBarHeight(s.menu_bar));
  StartSync();
  WatchBatteryStatus();
  return 0;
}

intptr_t OnPaint(platform::WindowHandle window, uintptr_t, intptr_t) {
  MainWindowState& s = State();
  platform::WindowDrawingContext target = platform::BeginWindowPaint(window);
  // Loaded once and kept: a bitmap per paint would never be given back.
  if (s.bar_image == nullptr) s.bar_image = LoadAgentBitmap(kBarImageId);
  s.paint_context.Select(s.bar_image.get());
  platform::WindowRect work = platform::WorkArea();
  ScreenPoint at = BarOrigin(platform::ScreenWidth(), platform::ScreenHeight(),
                             platform::MenuBarHeight(s.menu_bar), work.top);
  platform::CopyBlock(target, at.x, at.y, kBarImageWidth, kBarImageHeight, s.paint_context, 0, 0);
  platform::EndWindowPaint(window);
  return 0;
}

// The way out through the close commands and the stop signals: the battery watch ends first.
void CloseAgent() {
  StopWatchingBatteryStatus();
  ShutDownAgent();
}

intptr_t OnCommand(platform::WindowHandle window, uintptr_t first, intptr_t second) {
  struct WindowCommand {
    uint16_t id;
    void (*handler)();
  };
  static constexpr WindowCommand kCommands[] = {{kCloseCommand, CloseAgent},
                                               {kCloseCommandToo, CloseAgent}};
  auto id = static_cast<uint16_t>(first & 0xFFFF);
  for (const WindowCommand& entry : kCommands) {
    if (entry.id == id) {
      entry.handler();
      return 0;
    }
  }
  return platform::DefaultWindowProcedure(window, platform::message::kCommand, first, second);
}

intptr_t OnActivate(platform::WindowHandle window, uintptr_t first, intptr_t second) {
  platform::HandleActivation(window, first, second, &State().activation, 0);
  return 0;
}

intptr_t OnFullScreenRequest(platform::WindowHandle, uintptr_t, intptr_t second) {
  return ApplyFullScreenRequest(State().window, static_cast<uintptr_t>(second));
}

// The way out on low memory: the user is told first; the battery watch stays until the process
// ends.
intptr_t OnLowMemory(platform::WindowHandle, uintptr_t, intptr_t) {
  ShowMemoryMessage();
  ShutDownAgent();
  return 0;
}

// The way out when the battery has run low: the watch ends and the user is told; any other
// change of the battery status does nothing.
intptr_t OnBatteryChanged(platform::WindowHandle, uintptr_t, intptr_t) {
  if (!BatteryTooLow()) return 0;
  StopWatchingBatteryStatus();
  ShowPowerMessage(kPowerLowWhileRunning);
  ShutDownAgent();
  return 0;
}

intptr_t OnStopRequest(platform::WindowHandle, uintptr_t, intptr_t) {
  CloseAgent();
  return 0;
}

// A close request from outside is ignored: destroying the window would leave the session running
// with nowhere for the close commands, the battery notification and the stop signals to arrive.
// The ways out are the close commands and the stop signals.
intptr_t OnClose(platform::WindowHandle, uintptr_t, intptr_t) { return 0; }

struct MessageEntry {
  uint32_t message;
  intptr_t (*handler)(platform::WindowHandle, uintptr_t, intptr_t);
};

constexpr MessageEntry kMessages[] = {
    {platform::message::kCreate, OnCreate},
    {platform::message::kPaint, OnPaint},
    {platform::message::kCommand, OnCommand},
    {platform::message::kActivate, OnActivate},
    {kFullScreenRequestMessage, OnFullScreenRequest},
    {kLowMemoryMessage, OnLowMemory},
    {kBatteryChangedMessage, OnBatteryChanged},
    {kStopRequestMessage, OnStopRequest},
    {platform::message::kClose, OnClose},
};

}  // namespace

intptr_t MainWindowProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                             intptr_t second) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.message == message) return entry.handler(window, first, second);
  }
  return platform::DefaultWindowProcedure(window, message, first, second);
}

bool CreateMainWindow(int show) {
  platform::WindowSpec spec;
  spec.class_name = kWindowClassName;
  spec.title = kWindowTitle;
  spec.style = kMainWindowStyle;
  platform::WindowHandle window = platform::CreateHandsetWindow(spec);
  if (window == nullptr) return false;
  MainWindowState& s = State();
  if (s.menu_bar != nullptr) {
    // Ends above the menu bar; the left, top and width stay.
    platform::WindowRect rect = platform::WindowRectOf(window);
    rect.bottom -= platform::MenuBarHeight(s.menu_bar);
    platform::MoveHandsetWindow(window, rect, false);
  }
  platform::ShowHandsetWindow(window, show != 0);
  platform::UpdateHandsetWindow(window);
  return true;
}

void WatchBatteryStatus() {
  MainWindowState& s = State();
  s.battery_watch =
      platform::NotifyWindowOfRegistryChange(platform::RegistryRoot::kLocalMachine, kBatteryKey,
                                             kBatteryValue, s.window, kBatteryChangedMessage, 0);
}

void StopWatchingBatteryStatus() { State().battery_watch.reset(); }

void ShutDownAgent() {
  MainWindowState& s = State();
  if (s.animation != nullptr) s.animation->ReleaseStrip();
  EndSync();
}

intptr_t ApplyFullScreenRequest(platform::WindowHandle window, uintptr_t flags) {
  if (window == nullptr) return -1;
  platform::SetForegroundWindow(window);
  using namespace platform::full_screen;
  platform::SetFullScreenState(window,
                               (flags & kHideTaskBarFlag) != 0 ? kHideTaskBar : kShowTaskBar);
  platform::SetFullScreenState(window, (flags & kHideInputPanelButtonFlag) != 0
                                           ? kHideInputPanelButton
                                           : kShowInputPanelButton);
  platform::SetFullScreenState(window,
                               (flags & kHideStartIconFlag) != 0 ? kHideStartIcon : kShowStartIcon);
  platform::MoveHandsetWindow(
      window, platform::WindowRect{0, 0, platform::ScreenWidth(), platform::ScreenHeight()}, true);
  return 0;
}

}  // namespace agent
