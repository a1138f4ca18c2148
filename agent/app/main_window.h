// DeviceAgent's main window: its creation opens the PC session, it shows the progress animation
// and the bar while the session runs, and its procedure reacts to the outside world: a full-screen
// request (2025), low memory (1023), a battery change (2026) and the close commands 107 and 108.
// Each way out ends the process through EndSync. Whatever else another process posts is ignored:
// a close request (16) included, and a timer message (275) is a plain message here. Process-global
// state, GUI thread only, except the animation's own thread.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace agent {

inline constexpr uint32_t kFullScreenRequestMessage = 2025;
inline constexpr uint32_t kLowMemoryMessage = 1023;
inline constexpr uint32_t kBatteryChangedMessage = 2026;
inline constexpr uint16_t kCloseCommand = 107;
inline constexpr uint16_t kCloseCommandToo = 108;
// SIGTERM and SIGINT arrive as this message and leave like the close commands.
inline constexpr uint32_t kStopRequestMessage = 0x8001;

// Full-screen request flags (second parameter of 2025).
inline constexpr uintptr_t kHideTaskBarFlag = 0x02;
inline constexpr uintptr_t kHideInputPanelButtonFlag = 0x08;
inline constexpr uintptr_t kHideStartIconFlag = 0x20;

// Creates the main window; the PC session starts inside. False when there is no window.
bool CreateMainWindow(int show);

intptr_t MainWindowProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                             intptr_t second);

// Watches "BatteryStatus" and posts kBatteryChangedMessage on every change; and its opposite.
void WatchBatteryStatus();
void StopWatchingBatteryStatus();

// The shared tail of every way out: the strip goes, then EndSync.
void ShutDownAgent();

// The full-screen request's work on `window` (-1 for none): front, three shell settings in order,
// then the whole screen. Answers 0.
intptr_t ApplyFullScreenRequest(platform::WindowHandle window, uintptr_t flags);

}  // namespace agent
