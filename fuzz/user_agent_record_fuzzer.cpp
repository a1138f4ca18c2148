// The user-agent header decoded into the 32-byte record, on arbitrary headers of up to 1024
// units: nothing past the header is read, and the fields the record leaves alone stay as the
// caller put them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runocm/user_agent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string header;
  for (size_t i = 0; i + 1 < size && header.size() < 1024; i += 2) {
    header.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  RunoUserAgentInfo info;
  info.padding = 0xA5;
  info.reserved = 0x5A5A5A5A;
  runocm::DecodeUserAgentRecord(header, &info);
  if (info.padding != 0xA5 || info.reserved != 0x5A5A5A5A || info.terminator != 0) {
    __builtin_trap();
  }
  return 0;
}
