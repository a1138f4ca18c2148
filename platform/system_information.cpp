/*
 * Answers what the handset reports about itself from the device profile: the OEM text, converted
 * to UTF-16 and cut to fit the caller's buffer, and the available memory, taken from the profile
 * or else from the host's /proc/meminfo.
 */
#include "platform/system_information.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/code_page.h"
#include "platform/handset_root.h"

namespace platform {
namespace {

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
uint64_t HostMemAvailable() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    // Skips the 13 characters of "MemAvailable:"; the number after them is in KiB, hence the
    // factor 1024.
    std::istringstream fields(line.substr(13));
    uint64_t kib = 0;
    fields >> kib;
    return kib * 1024;
  }
  return 0;
}

}  // namespace

Result ReadOemInformation(char16_t* buffer, size_t capacity) {
  if (capacity == 0) return Result::kTooLong;
  std::u16string text;
  if (!Ok(Utf8ToUtf16(Device().oem_info, &text))) text.clear();
  size_t units = text.size();
  Result r = Result::kOk;
  // With capacity 4 and 6 units of text, 3 units are copied and the fourth holds the NUL; only 2
  // are copied if the third is a high surrogate.
  if (units > capacity - 1) {
    units = capacity - 1;
    // Never end on the first half of a surrogate pair.
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
    r = Result::kTruncated;
  }
  text.copy(buffer, units);
  buffer[units] = u'\0';
  return r;
}

uint64_t AvailablePhysicalMemory() {
  const DeviceProfile& device = Device();
  return device.memory_available ? *device.memory_available : HostMemAvailable();
}

}  // namespace platform
