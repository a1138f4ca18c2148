/*
 * Decides whether the agent may start on this handset, testing in a fixed order and stopping at
 * the first closed gate. The OEM text must name one of two models, the battery status must not be
 * low, free physical memory must reach a threshold, and no window of the agent's class and title
 * may already exist.
 */
#include "agent/gates/start_conditions.h"

#include <string>

#include "platform/registry.h"
#include "platform/system_information.h"
#include "platform/window_directory.h"

namespace agent {
namespace {

bool ReplaceWithModel(char16_t* buffer, size_t units, std::u16string_view model) {
  std::u16string_view text(buffer);
  if (text.find(model) == std::u16string_view::npos) return false;
  // Writing the model needs model.size() + 1 units, counting the terminator; a smaller buffer
  // keeps the OEM text as read, yet the match still counts.
  if (units > model.size()) {
    model.copy(buffer, model.size());
    buffer[model.size()] = u'\0';
  }
  return true;
}

}  // namespace

int CheckHandsetModel(char16_t* buffer, size_t buffer_bytes) {
  size_t units = buffer_bytes / sizeof(char16_t);
  if (units == 0) return 0;
  platform::ReadOemInformation(buffer, units);
  if (ReplaceWithModel(buffer, units, u"HX-710")) return kModelHx710;
  if (ReplaceWithModel(buffer, units, u"HX-715")) return kModelHx715;
  return 0;
}

bool BatteryTooLow() {
  uint32_t status = 0;
  // A failed registry read is treated as status 0, which is not low.
  if (!platform::Ok(platform::ReadRegistryNumber(platform::RegistryRoot::kLocalMachine, kBatteryKey,
                                                 kBatteryValue, &status))) {
    status = 0;
  }
  uint32_t state = status & 0xF;
  return state == 2 || state == 4;
}

ClosedGate FirstClosedGate(int* running_pid) {
  char16_t oem[kOemBufferBytes / sizeof(char16_t)];
  if (CheckHandsetModel(oem, sizeof oem) == 0) return ClosedGate::kModel;
  if (BatteryTooLow()) return ClosedGate::kBattery;
  if (platform::AvailablePhysicalMemory() < kMemoryThreshold) return ClosedGate::kMemory;
  platform::DirectoryWindow running;
  std::u16string title(kWindowTitle);
  if (platform::Ok(platform::FindHandsetWindow(kWindowClassName, &title, &running))) {
    if (running_pid != nullptr) *running_pid = running.pid;
    return ClosedGate::kSingleInstance;
  }
  return ClosedGate::kNone;
}

}  // namespace agent
