/*
 * Answers the three device-information requests by filling the caller's record span. The identity
 * record is built from four named device fields written at fixed offsets, and the other two
 * records come from their builders. The request itself is never read.
 */
#include "agent/content/device_info_commands.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "agent/content/device_info_capacity.h"
#include "agent/content/device_info_fields.h"
#include "agent/content/device_info_player.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace agent {
namespace {

// Views size bytes of the record from offset as chars, so text fields are written in place.
std::span<char> TextField(std::span<uint8_t> record, size_t offset, size_t size) {
  return {reinterpret_cast<char*>(record.data() + offset), size};
}

}  // namespace

int32_t AnswerDeviceIdentity(const Request& /*request*/, std::span<uint8_t> record) {
  // Zero-fills the record first, so text fields that fall short end in NULs.
  std::fill_n(record.begin(), kIdentityRecordSize, uint8_t{0});
  // In this order: the user-agent text uses the number and the model read before it.
  std::array<char, 256> type{};
  GetDeviceField("CLID_TYPE", type);
  // The number type arrives as text and is stored as a u32. Text that atoi cannot parse gives 0.
  wire::WriteU32(record, 0, static_cast<uint32_t>(std::atoi(type.data())));
  GetDeviceField("CLID", TextField(record, 4, 12));
  GetDeviceField("MODEL_NAME", TextField(record, 16, 16));
  GetDeviceField("UASTRING", TextField(record, 32, 400));
  return kStatusSuccess;
}

int32_t AnswerPlayerCapabilities(const Request& /*request*/, std::span<uint8_t> record) {
  GetPlayerCapabilities(record);
  return kStatusSuccess;
}

int32_t AnswerStorageCapacity(const Request& /*request*/, std::span<uint8_t> record) {
  return GetStorageCapacity(record);
}

}  // namespace agent
