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

namespace pcsync {

inline constexpr std::array<uint8_t, 16> kMapDataKey = {
    0x5A, 0x1C, 0x93, 0xE7, 0x04, 0xB8, 0x6D, 0x2F, 0xC1, 0x77, 0x38, 0xAE, 0x90, 0x4B, 0xF5, 0x16};
inline constexpr std::string_view kMapDataMimeType = "application/vnd.qrv.mapdata";

inline constexpr uint16_t kMoveCommand = 0x601;
inline constexpr uint16_t kFileInfoCommand = 0x1002;
inline constexpr uint16_t kDeleteCommand = 0x1003;
inline constexpr uint16_t kDeleteMapDataCommand = 0x1005;
inline constexpr uint16_t kContentIdsCommand = 0x1100;
inline constexpr uint16_t kReadFileCommand = 0x1200;
inline constexpr uint16_t kFolderSizeCommand = 0x1201;
inline constexpr uint16_t kFileSizeCommand = 0x1202;
inline constexpr uint16_t kReadBackCommand = 0x701;

// Status values of these commands beyond success and failure.
inline constexpr int16_t kStatusNoMemory = -15;
inline constexpr int16_t kStatusNoSize = -20;
inline constexpr int16_t kStatusCannotOpen = -21;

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
void ApplyMapDataCipher(std::span<uint8_t> bytes, std::span<const uint8_t> key = kMapDataKey);
// 0x1005: MIME type at 0 (64 bytes), the enciphered path with its zero byte at 64 (260 bytes),
// the enciphered count at 324. None when the path or the type does not fit.
std::optional<std::vector<uint8_t>> MapDataDeletePayload(
    std::string_view path, std::string_view mime_type = kMapDataMimeType);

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
