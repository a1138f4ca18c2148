// What DeviceAgent needs of the handset before it makes its window: a supported model, a battery
// that is not low, enough free memory and no other instance. Both the agent and the PC side ask
// (the PC side, which starts the agent itself, to tell its user why an agent ended before it
// listened), so this library needs nothing of the agent but the platform. Any thread.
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

// The first gate that a start on this process's handset would stop at now, tested as the entry
// point and InitInstance test them but without starting a message program or bringing a window
// forward; the key is taken as right. *running_pid names the other instance's process for
// kSingleInstance.
enum class ClosedGate { kNone, kModel, kBattery, kMemory, kSingleInstance };
ClosedGate FirstClosedGate(int* running_pid = nullptr);

}  // namespace agent
