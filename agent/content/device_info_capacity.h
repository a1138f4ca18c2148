// Storage capacity as the PC reads it: totals, free and used room of the internal storage (0)
// and the card (1), in units of 256 bytes, measured on the storage that holds each music
// folder. The upload and install-list commands use the same figures. Receive thread only.
#pragma once

#include <cstdint>
#include <span>

#include "agent/protocol/wire/layouts.h"

namespace agent {

constexpr uint32_t kCapacityUnitBytes = 256;
using wire::kStorageCapacityRecordSize;

// Byte counts reduced to units through 32-bit arithmetic: exact up to 32 GiB of disk, wrapping
// beyond. The used figure is taken from the reduced totals, not as total minus free.
uint32_t BytesToUnits(uint64_t bytes);
uint32_t UsedUnits(uint64_t total_bytes, uint64_t free_bytes);

// Figures of one storage (0 internal, any other value the card); 0 when the card is not
// mounted, the music folder does not resolve or the storage cannot be measured.
uint32_t GetStorageTotalUnits(int storage);
uint32_t GetStorageFreeUnits(int storage);
uint32_t GetStorageUsedUnits(int storage);

// Fills the 40-byte capacity record (unit size, total, free, used and name room of both
// storages, side by side). REQUIRES: record.size() >= 40. Returns -1.
int32_t GetStorageCapacity(std::span<uint8_t> record);

}  // namespace agent
