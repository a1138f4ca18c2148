#include "agent/content/device_info_player.h"

#include <algorithm>
#include <array>
#include <string>

#include "agent/content/registry_multibyte.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/registry.h"

namespace agent {
namespace {

constexpr const char* kPlayerKey = "\\DCFFile";
// Text values are read through 32 UTF-16 characters and converted into 64 bytes; the codec
// field keeps its terminator, so it holds at most 63.
constexpr size_t kTextBufferBytes = 64;
constexpr size_t kCodecOffset = 20;
constexpr size_t kCodecFieldSize = 64;

std::string ReadPlayerText(const char* name, size_t max_bytes) {
  auto value = ReadRegistryMultiByte(platform::RegistryRoot::kClassesRoot, kPlayerKey, name,
                                     kTextBufferBytes, max_bytes);
  return value ? std::move(value->text) : std::string();
}

struct NumberField {
  const char* name;
  size_t offset;
};
constexpr std::array<NumberField, 4> kNumberFields = {{
    {"MinBitRate", 4},
    {"MaxBitRate", 8},
    {"MinSamplingRate", 12},
    {"MaxSamplingRate", 16},
}};

// A version digit as the handset stores it: the character less "0"; a missing one is -48.
uint16_t VersionDigit(const std::string& version, size_t i) {
  const int c = i < version.size() ? static_cast<unsigned char>(version[i]) : 0;
  return static_cast<uint16_t>(static_cast<int16_t>(c - '0'));
}

}  // namespace

int GetPlayerCapabilities(std::span<uint8_t> record) {
  std::fill_n(record.begin(), kPlayerCapabilitiesRecordSize, uint8_t{0});

  const std::string version = ReadPlayerText("PlayerVer", kTextBufferBytes);
  wire::WriteU16(record, 0, VersionDigit(version, 0));
  wire::WriteU16(record, 2, VersionDigit(version, 1));

  const std::string codecs = ReadPlayerText("CodecType", kCodecFieldSize - 1);
  std::copy(codecs.begin(), codecs.end(), record.begin() + kCodecOffset);

  for (const NumberField& field : kNumberFields) {
    uint32_t value = 0;
    if (platform::Ok(platform::ReadRegistryNumber(platform::RegistryRoot::kClassesRoot, kPlayerKey,
                                                  field.name, &value))) {
      wire::WriteU32(record, field.offset, value);
    }
  }
  return 0;
}

}  // namespace agent
