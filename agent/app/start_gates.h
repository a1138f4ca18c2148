// The gates DeviceAgent passes before it makes its window: handset model, battery, free memory
// (agent/gates/start_conditions.h), command-line key and single instance, in that order; and the
// two message programs that tell the user why the agent would not run or had to stop. GUI
// thread, before any other thread.
#pragma once

#include <string_view>

#include "agent/gates/start_conditions.h"

namespace agent {

// Kind 1: the battery ran low while running ("11 Tavio을"); kind 2: low at start ("12 Tavio을").
// Starts "\Windows\MsgBox.exe" and does not wait.
inline constexpr int kPowerLowWhileRunning = 1;
inline constexpr int kPowerLowAtStart = 2;
void ShowPowerMessage(int kind);

// Starts "\Windows\MsgBox2.exe" with the low-memory text and waits up to 5000 ms for it.
void ShowMemoryMessage();

// The key and single-instance gates and the window class. False when the program is to end:
// a wrong key, another instance (whose window is brought to the front) or no window class.
bool InitInstance(std::u16string_view command_line);

}  // namespace agent
