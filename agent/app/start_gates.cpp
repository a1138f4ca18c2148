/*
 * Holds the start gates that decide whether this start goes on, and the two messages. InitInstance
 * lets a start continue only with the exact command-line key and no window already open with the
 * agent's class and title, and then registers the window class with MainWindowProcedure on a white
 * background. The power and memory messages are shown by starting handset message programs. The
 * memory message is waited for, for a bounded time, and the power message is not.
 */
#include "agent/app/start_gates.h"

#include <memory>
#include <string>

#include "agent/app/main_window.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "platform/window.h"
#include "platform/window_directory.h"

namespace agent {
namespace {

constexpr std::u16string_view kPowerMessageProgram = u"\\Windows\\MsgBox.exe";
constexpr std::u16string_view kMemoryMessageProgram = u"\\Windows\\MsgBox2.exe";
constexpr std::u16string_view kPowerLowWhileRunningText = u"11 Tavio\uC744";
constexpr std::u16string_view kPowerLowAtStartText = u"12 Tavio\uC744";
// "_" is a space and "^" a line break to the message program.
constexpr std::u16string_view kMemoryLowText =
    u"0 _Tavio Tavio \uBA54\uBAA8\uB9AC\uAC00_\uBD80\uC871\uD569\uB2C8\uB2E4.^"
    u"\uB2E4\uB978_\uD504\uB85C\uADF8\uB7A8\uC744_\uC885\uB8CC\uD558\uC2E0_\uD6C4^"
    u"Tavio\uC744_\uC2E4\uD589\uD574_\uC8FC\uC2ED\uC2DC\uC624.^";
constexpr int kMemoryMessageWaitMs = 5000;

}  // namespace

void ShowPowerMessage(int kind) {
  // Every kind other than kPowerLowWhileRunning, including an unknown value, gets the at-start
  // text.
  std::u16string_view text =
      kind == kPowerLowWhileRunning ? kPowerLowWhileRunningText : kPowerLowAtStartText;
  // Not waited for: the handle goes at once.
  platform::Result r = platform::StartHandsetProgram(kPowerMessageProgram, text, nullptr);
  // A failed start is only logged; the caller goes on exactly as if the message had been shown.
  if (!platform::Ok(r)) {
    platform::DebugPrint("power message program: %s", platform::ResultName(r));
  }
}

void ShowMemoryMessage() {
  std::unique_ptr<platform::StartedProcess> process;
  platform::Result r =
      platform::StartHandsetProgram(kMemoryMessageProgram, kMemoryLowText, &process);
  if (!platform::Ok(r)) {
    platform::DebugPrint("memory message program: %s", platform::ResultName(r));
    return;
  }
  // The result of the wait is not looked at, so the caller continues after 5000 ms even if the
  // message program is still open.
  process->WaitForExit(kMemoryMessageWaitMs);
}

bool InitInstance(std::u16string_view command_line) {
  // The comparison is exact, so a key in another letter case, with a trailing blank or with an
  // extra argument ends the program.
  if (command_line != kCommandLineKey) return false;
  platform::DirectoryWindow running;
  std::u16string title(kWindowTitle);
  if (platform::Ok(platform::FindHandsetWindow(kWindowClassName, &title, &running))) {
    platform::DebugPrint("another DeviceAgent (pid %d) runs: bringing it to the front",
                         running.pid);
    platform::BringHandsetWindowForward(running);
    // Answering false even after the other window is brought forward makes this second start end
    // without creating a window.
    return false;
  }
  platform::WindowClassSpec spec;
  spec.name = kWindowClassName;
  spec.procedure = MainWindowProcedure;
  spec.white_background = true;
  return platform::Ok(platform::RegisterWindowClass(spec));
}

}  // namespace agent
