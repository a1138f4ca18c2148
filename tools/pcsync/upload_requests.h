// The PC side of the upload, playlist and install-list commands: request payloads for 0x1011,
// 0x1013, 0x401 and 0x1001, the reader of 0x1001's answer, and what each status of these
// commands means. Text fields hold the handset's code page. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/protocol/wire/commands.h"
#include "agent/protocol/wire/names.h"
#include "agent/protocol/wire/status.h"

namespace pcsync {

// What a begin request says. `folder` is used (0x1013 only) when it is set.
struct UploadBegin {
  std::string name;      // the file name on the handset
  std::string category;  // content category, or MIME type for 0x1013
  uint16_t storage_index = 0;
  bool resume = false;                // 0x1011: append to the file that is there
  uint32_t size = 0;                  // bytes that will follow
  bool new_install_list = false;      // 0x1013
  std::optional<std::string> folder;  // 0x1013: "/"-separated target folder
};

// 0x1011 (332 bytes) or 0x1013 (340 bytes and the folder text when one is set). None when the
// name (259 bytes), the category (63) or the folder (259) does not fit with its zero byte.
std::optional<std::vector<uint8_t>> ContentBeginPayload(const UploadBegin& begin);
std::optional<std::vector<uint8_t>> FolderBeginPayload(const UploadBegin& begin);

// 0x401: the size of the playlist that follows.
std::vector<uint8_t> StartPlaylistUploadPayload(uint32_t size);

// 0x1001's answer: u32 line count, the version "0318", the lines, a zero byte.
struct PlaylistAnswer {
  uint32_t count = 0;
  std::string version;
  std::vector<std::string> lines;  // without their line feeds
};
std::optional<PlaylistAnswer> ReadPlaylistAnswer(std::span<const uint8_t> payload);

// The category a file goes into by default: companion files (".mlf") to "MULTIMEDIA/MLF",
// anything else to "MULTIMEDIA/MOD".
std::string_view DefaultCategoryFor(std::string_view file_name);

// What a status of these commands means, for messages ("not enough free space").
std::string UploadStatusMeaning(int16_t status);

}  // namespace pcsync
