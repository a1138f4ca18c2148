#include "agent/app/agent_main.h"

#include "agent/app/main_window.h"
#include "agent/app/start_gates.h"
#include "platform/message_queue.h"
#include "platform/system_information.h"

namespace agent {

int RunDeviceAgent(std::u16string_view command_line, int show) {
  char16_t oem[kOemBufferBytes / sizeof(char16_t)];
  if (CheckHandsetModel(oem, sizeof oem) == 0) return 0;
  if (BatteryTooLow()) {
    ShowPowerMessage(kPowerLowAtStart);
    return 0;
  }
  if (platform::AvailablePhysicalMemory() < kMemoryThreshold) {
    ShowMemoryMessage();
    return 0;
  }
  if (!InitInstance(command_line)) return 0;
  if (!CreateMainWindow(show)) return 0;

  platform::WindowMessage message;
  for (;;) {
    if (!platform::PeekMessage(&message, true) && !platform::GetMessage(&message)) break;
    // Only this thread's own quit request ends the loop; nothing posted to the window can.
    if (message.id == platform::message::kQuit && message.window == nullptr) break;
    platform::TranslateWindowMessage(message);
    platform::DispatchWindowMessage(message);
  }
  // Nothing here asks the loop to end; should anything, it leaves like every other way out.
  StopWatchingBatteryStatus();
  ShutDownAgent();
  return 0;
}

}  // namespace agent
