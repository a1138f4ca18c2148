/*
 * Turns the agent's device-information replies into plain structs, and formats byte counts for
 * people. Read wraps one request: it sends the command, records the reply status, and passes the
 * payload to one of the Decode functions. Each decoder checks the record's minimum size first,
 * then reads the fixed offsets, so payloads longer than the record are accepted.
 */
#include "tools/pcsync/device_records.h"

#include <cstdio>
#include <string_view>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace pcsync {
namespace {

// The text of a fixed field: up to its first NUL, never past the field.
std::string FieldText(std::span<const uint8_t> record, size_t offset, size_t size) {
  // The caller's size check must cover offset + size. Without a NUL, find returns npos and substr
  // keeps the whole field.
  std::string_view field(reinterpret_cast<const char*>(record.data() + offset), size);
  return std::string(field.substr(0, field.find('\0')));
}

template <typename Record>
std::optional<Record> Read(SyncClient& client, uint16_t command, int16_t* status,
                           std::optional<Record> (*decode)(std::span<const uint8_t>)) {
  // Cleared first, so a call that never gets a reply leaves *status at 0 rather than a stale
  // value.
  if (status != nullptr) *status = 0;
  std::optional<Reply> reply = client.Call(command);
  if (!reply) return std::nullopt;
  if (status != nullptr) *status = reply->status;
  // A reply that is not ok still leaves its status in *status, so the caller can tell a refusal
  // apart from a connection failure.
  if (!reply->ok()) return std::nullopt;
  return decode(reply->payload);
}

}  // namespace

std::optional<DeviceIdentity> DecodeIdentity(std::span<const uint8_t> record) {
  if (record.size() < wire::kIdentityRecordSize) return std::nullopt;
  DeviceIdentity identity;
  identity.number_type = wire::ReadU32(record, 0);
  identity.subscriber_number = FieldText(record, 4, 12);
  identity.model_name = FieldText(record, 16, 16);
  // 4 + 12 + 16 + 400 = 432 bytes, the identity record's length.
  identity.user_agent = FieldText(record, 32, 400);
  return identity;
}

std::optional<PlayerCapabilities> DecodePlayerCapabilities(std::span<const uint8_t> record) {
  if (record.size() < wire::kPlayerCapabilitiesRecordSize) return std::nullopt;
  PlayerCapabilities player;
  player.version_major = static_cast<int16_t>(wire::ReadU16(record, 0));
  player.version_minor = static_cast<int16_t>(wire::ReadU16(record, 2));
  player.min_bit_rate = wire::ReadU32(record, 4);
  player.max_bit_rate = wire::ReadU32(record, 8);
  player.min_sampling_rate = wire::ReadU32(record, 12);
  player.max_sampling_rate = wire::ReadU32(record, 16);
  player.codec_types = FieldText(record, 20, 64);
  return player;
}

std::optional<StorageCapacities> DecodeStorageCapacity(std::span<const uint8_t> record) {
  if (record.size() < wire::kStorageCapacityRecordSize) return std::nullopt;
  StorageCapacities storages;
  // The fields are interleaved by storage. Unit bytes sit at 0 and 4, total units at 8 and 12,
  // free units at 16 and 20, used units at 24 and 28, and name room at 32 and 36, which makes 40
  // bytes.
  for (size_t i = 0; i < storages.size(); ++i) {
    // The two storages' figures lie side by side: each row is 8 bytes.
    const size_t column = i * 4;
    storages[i].unit_bytes = wire::ReadU32(record, column);
    storages[i].total_units = wire::ReadU32(record, 8 + column);
    storages[i].free_units = wire::ReadU32(record, 16 + column);
    storages[i].used_units = wire::ReadU32(record, 24 + column);
    storages[i].name_room = wire::ReadU32(record, 32 + column);
  }
  return storages;
}

std::optional<DeviceIdentity> ReadIdentity(SyncClient& client, int16_t* status) {
  return Read(client, wire::kCommandIdentity, status, &DecodeIdentity);
}

std::optional<PlayerCapabilities> ReadPlayerCapabilities(SyncClient& client, int16_t* status) {
  return Read(client, wire::kCommandPlayerCapabilities, status, &DecodePlayerCapabilities);
}

std::optional<StorageCapacities> ReadStorageCapacity(SyncClient& client, int16_t* status) {
  return Read(client, wire::kCommandStorageCapacity, status, &DecodeStorageCapacity);
}

std::string FormatByteCount(uint64_t bytes) {
  // Exactly 1 gives the singular "byte".
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  size_t unit = 0;
  // Stops at TiB, so larger counts print as thousands of TiB. 28 << 30 divides by 1024 twice:
  // 28672 MiB, then 28.0 GiB.
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace pcsync
