// The gates DeviceAgent passes before it makes its window: handset model, battery, free memory,
// command-line key and single instance, in that order; and the two message programs that tell
// the user why the agent would not run or had to stop. GUI thread, before any other thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace agent {

inline constexpr std::u16string_view kCommandLineKey = u"-NX*OIF*BSLKLHOYKVF";
inline constexpr const char* kWindowClassName = "DEVICEAGENT_CLASS";
inline constexpr std::u16string_view kWindowTitle = u"Tavio";

inline constexpr const char* kBatteryKey = "System\\State\\Hardware\\MITs";
inline constexpr const char* kBatteryValue = "BatteryStatus";
inline constexpr uint64_t kMemoryThreshold = 0x114000;

inline constexpr int kModelHx710 = 8;
inline constexpr int kModelHx715 = 9;
inline constexpr size_t kOemBufferBytes = 2048;

// Reads the OEM information into `buffer` (`buffer_bytes` bytes) and answers 8 for a text
// containing "HX-710", 9 for one containing "HX-715", 0 otherwise. On a match the buffer then
// holds just the model name.
int CheckHandsetModel(char16_t* buffer, size_t buffer_bytes);

// True when the low 4 bits of the battery status (a missing value counts as 0) are 2 or 4.
bool BatteryTooLow();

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

// The first gate that a start on this process's handset would stop at now, tested as the entry
// point and InitInstance test them but without starting a message program or bringing a window
// forward; the key is taken as right. For the PC side, which starts the agent itself and tells
// its user why an agent ended before it listened. *running_pid names the other instance's
// process for kSingleInstance.
enum class ClosedGate { kNone, kModel, kBattery, kMemory, kSingleInstance };
ClosedGate FirstClosedGate(int* running_pid = nullptr);

}  // namespace agent
