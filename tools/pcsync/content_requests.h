// The PC side of the file management and file query commands: request payloads for 0x1003,
// 0x601, 0x1005, 0x1002, 0x1200, 0x1201, 0x1202 and 0x1100, and readers of their answers. The
// map-data key is the one the agent deciphers with (docs/protocol.md). Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/protocol/wire/commands.h"
#include "agent/protocol/wire/map_data_cipher.h"
#include "agent/protocol/wire/names.h"
#include "agent/protocol/wire/status.h"

namespace pcsync {

// One content file as the handset's content commands name it. Text is in the handset's code page.
struct ContentRef {
  int32_t storage_index = 0;
  std::string category = "MULTIMEDIA/MOD";
  std::string name;
};

// Text as the handset holds it: UTF-8 from the command line converted to the handset's code
// page. False when a character has no place in it.
bool ToHandsetText(std::string_view utf8, std::string* out);

// A zero-ended text payload (0x1200, 0x1201, 0x1202, 0x1100).
std::vector<uint8_t> TextPayload(std::string_view text);

// The 600-byte descriptor: storage u32 at 0, category at 4 (64 bytes), name at 68 (532 bytes).
// None when the category or the name does not fit with its zero byte.
std::optional<std::vector<uint8_t>> DescriptorPayload(const ContentRef& file);
// 0x601: the source descriptor, then the destination's at 600.
std::optional<std::vector<uint8_t>> MovePayload(const ContentRef& from, const ContentRef& to);

// Applies the map-data cipher (the agent's) with `key`: enciphers and deciphers alike.
void ApplyMapDataCipher(std::span<uint8_t> bytes, std::span<const uint8_t> key = wire::kMapDataKey);
// 0x1005: MIME type at 0 (64 bytes), the enciphered path with its zero byte at 64 (260 bytes),
// the enciphered count at 324. None when the path or the type does not fit.
std::optional<std::vector<uint8_t>> MapDataDeletePayload(
    std::string_view path, std::string_view mime_type = wire::kMapDataMimeType);

// The 4-byte signed answer of 0x1201 and 0x1202.
std::optional<int32_t> ReadSizeAnswer(std::span<const uint8_t> payload);

// 0x1002's 268-byte record.
struct FileInfo {
  std::string name;
  int32_t size = 0;
  uint16_t storage_index = 0;
};
std::optional<FileInfo> ReadFileInfo(std::span<const uint8_t> body);

// 0x1100's body: u32 count, then 64-byte zero-filled records.
std::optional<std::vector<std::string>> ReadContentIds(std::span<const uint8_t> body);

}  // namespace pcsync
