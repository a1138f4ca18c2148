#include "agent/content/device_info_capacity.h"

#include <optional>
#include <string>

#include "agent/content/file_access.h"
#include "agent/content/storage_locations.h"
#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/handset_files.h"

namespace agent {
namespace {

// The platform path of the storage's music folder; none when there is nothing to measure.
std::optional<std::u16string> MusicFolderToMeasure(int storage) {
  if (storage != 0 && !IsStorageCardPresent()) return std::nullopt;
  const std::string folder = ResolveContentFolder("MULTIMEDIA/MOD", storage, std::nullopt);
  if (folder.empty()) return std::nullopt;
  std::u16string wide;
  if (!ToPlatformPath(folder, &wide)) return std::nullopt;
  return wide;
}

// The figures of the storage holding the music folder; none when there is nothing to measure.
// A configured size counts the bytes stored under it: a whole walk of the storage.
std::optional<platform::StorageFigures> MusicStorageFigures(int storage) {
  const auto folder = MusicFolderToMeasure(storage);
  platform::StorageFigures figures;
  if (!folder || !platform::Ok(platform::StorageFiguresOf(*folder, &figures))) return std::nullopt;
  return figures;
}

// Bytes in eights, kept to 32 bits as the handset's figures are.
uint32_t Eighths(uint64_t bytes) { return static_cast<uint32_t>(bytes >> 3); }

}  // namespace

uint32_t BytesToUnits(uint64_t bytes) { return Eighths(bytes) >> 5; }

uint32_t UsedUnits(uint64_t total_bytes, uint64_t free_bytes) {
  return static_cast<uint32_t>(Eighths(total_bytes) - Eighths(free_bytes)) >> 5;
}

uint32_t GetStorageTotalUnits(int storage) {
  // The total needs no walk (the playlist asks it only to learn whether the card counts).
  const auto folder = MusicFolderToMeasure(storage);
  uint64_t total = 0;
  if (!folder || !platform::Ok(platform::StorageTotalOf(*folder, &total))) return 0;
  return BytesToUnits(total);
}

uint32_t GetStorageFreeUnits(int storage) {
  auto figures = MusicStorageFigures(storage);
  return figures ? BytesToUnits(figures->free_bytes) : 0;
}

uint32_t GetStorageUsedUnits(int storage) {
  auto figures = MusicStorageFigures(storage);
  return figures ? UsedUnits(figures->total_bytes, figures->free_bytes) : 0;
}

int32_t GetStorageCapacity(std::span<uint8_t> record) {
  for (int storage = 0; storage < 2; ++storage) {
    const size_t slot = static_cast<size_t>(storage) * 4;
    wire::WriteU32(record, slot, kCapacityUnitBytes);
    // One query per storage: a configured size counts the bytes stored under it, a whole walk.
    const auto figures = MusicStorageFigures(storage);
    if (!figures) continue;
    wire::WriteU32(record, slot + 8, BytesToUnits(figures->total_bytes));
    wire::WriteU32(record, slot + 16, BytesToUnits(figures->free_bytes));
    wire::WriteU32(record, slot + 24, UsedUnits(figures->total_bytes, figures->free_bytes));
  }
  // Both storages report the internal folder's name room.
  const auto room = static_cast<uint32_t>(MaxContentNameLength());
  wire::WriteU32(record, 32, room);
  wire::WriteU32(record, 36, room);
  return kStatusSuccess;
}

}  // namespace agent
