// The device information records as the PC reads them: 0x201 identity, 0x202 player
// capabilities, 0x203 storage capacity (layouts in docs/protocol.md). Decoders take the reply
// payload and answer none when it is shorter than the record; texts stay in the handset's code
// page (show them with HandsetNameForDisplay). Pure functions plus one call per record; one
// thread per client.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "agent/protocol/wire/commands.h"
#include "agent/protocol/wire/layouts.h"
#include "tools/pcsync/sync_client.h"

namespace pcsync {

struct DeviceIdentity {
  uint32_t number_type = 0;
  std::string subscriber_number;
  std::string model_name;
  std::string user_agent;
};

struct PlayerCapabilities {
  int16_t version_major = 0;  // -48 when the handset has no version
  int16_t version_minor = 0;
  uint32_t min_bit_rate = 0;
  uint32_t max_bit_rate = 0;
  uint32_t min_sampling_rate = 0;
  uint32_t max_sampling_rate = 0;
  std::string codec_types;
};

struct StorageCapacity {
  uint32_t unit_bytes = 0;
  uint32_t total_units = 0;
  uint32_t free_units = 0;
  uint32_t used_units = 0;
  uint32_t name_room = 0;  // bytes a content file name may take
  uint64_t total_bytes() const { return uint64_t{unit_bytes} * total_units; }
  uint64_t free_bytes() const { return uint64_t{unit_bytes} * free_units; }
  uint64_t used_bytes() const { return uint64_t{unit_bytes} * used_units; }
};

// Storage 0 (internal) and 1 (card).
using StorageCapacities = std::array<StorageCapacity, 2>;

std::optional<DeviceIdentity> DecodeIdentity(std::span<const uint8_t> record);
std::optional<PlayerCapabilities> DecodePlayerCapabilities(std::span<const uint8_t> record);
std::optional<StorageCapacities> DecodeStorageCapacity(std::span<const uint8_t> record);

// Asks for one record. None when the connection failed (client.error() says why) or the reply
// was not a success with a whole record (*status, when given, holds the reply's status or 0).
std::optional<DeviceIdentity> ReadIdentity(SyncClient& client, int16_t* status = nullptr);
std::optional<PlayerCapabilities> ReadPlayerCapabilities(SyncClient& client,
                                                         int16_t* status = nullptr);
std::optional<StorageCapacities> ReadStorageCapacity(SyncClient& client, int16_t* status = nullptr);

// A byte count for a person: "512 bytes", "1.5 KiB", "3.7 MiB", "28.0 GiB".
std::string FormatByteCount(uint64_t bytes);

}  // namespace pcsync
