/*
 * Wraps the platform registry in the four accessors the library uses. Writes report only whether
 * the platform returned kOk. Reads take the raw bytes and assemble them little-endian, low byte
 * first, without checking the value's stored type.
 */
#include "qrvcm/settings_registry.h"

#include <cstring>
#include <string>

namespace qrvcm {

bool WriteText(RegistryRoot root, std::string_view key, std::string_view name,
               std::u16string_view text) {
  // The platform stores the terminator with the text.
  return platform::WriteRegistryText(root, key, name, text) == platform::Result::kOk;
}

bool WriteNumber(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value) {
  return platform::WriteRegistryNumber(root, key, name, value) == platform::Result::kOk;
}

bool ReadText(RegistryRoot root, std::string_view key, std::string_view name, char16_t* buffer,
              size_t byte_capacity) {
  std::string bytes;
  if (byte_capacity < 2 ||
      platform::ReadRegistryBytes(root, key, name, &bytes) != platform::Result::kOk) {
    return false;
  }
  if (bytes.size() > byte_capacity) return false;
  // An odd byte count drops its last byte: 3 bytes give 1 unit, with the NUL at unit 1.
  size_t units = bytes.size() / 2;
  if (units == byte_capacity / 2) --units;  // the NUL must fit
  for (size_t i = 0; i < units; ++i) {
    buffer[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  buffer[units] = u'\0';
  return true;
}

bool ReadNumber(RegistryRoot root, std::string_view key, std::string_view name, uint32_t* value) {
  std::string bytes;
  if (platform::ReadRegistryBytes(root, key, name, &bytes) != platform::Result::kOk) return false;
  if (bytes.size() > 4) return false;
  // Fewer than four bytes leave the high bytes zero: bytes 37 00 give 0x37.
  uint32_t read = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    read |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  *value = read;
  return true;
}

}  // namespace qrvcm
