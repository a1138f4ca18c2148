// Every command code of the sync protocol, written once for the agent and the PC side, and the
// short name a person reads in messages and documentation. Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace wire {

inline constexpr uint16_t kCommandNoOp = 0x101;
inline constexpr uint16_t kCommandDisconnect = 0x17F;
inline constexpr uint16_t kCommandIdentity = 0x201;
inline constexpr uint16_t kCommandPlayerCapabilities = 0x202;
inline constexpr uint16_t kCommandStorageCapacity = 0x203;
inline constexpr uint16_t kCommandUnsupported = 0x301;
inline constexpr uint16_t kCommandStartPlaylistUpload = 0x401;
inline constexpr uint16_t kCommandAcknowledge501 = 0x501;
inline constexpr uint16_t kCommandAcknowledge502 = 0x502;
inline constexpr uint16_t kCommandMove = 0x601;
inline constexpr uint16_t kCommandReadBack = 0x701;
inline constexpr uint16_t kCommandPlaylistQuery = 0x1001;
inline constexpr uint16_t kCommandFileInfo = 0x1002;
inline constexpr uint16_t kCommandDelete = 0x1003;
inline constexpr uint16_t kCommandPlaylistPiece = 0x1004;
inline constexpr uint16_t kCommandDeleteMapData = 0x1005;
inline constexpr uint16_t kCommandBeginContentUpload = 0x1011;
inline constexpr uint16_t kCommandUploadPiece = 0x1012;
inline constexpr uint16_t kCommandBeginFolderUpload = 0x1013;
inline constexpr uint16_t kCommandFolderPiece = 0x1014;
inline constexpr uint16_t kCommandCommitInstall = 0x1015;
inline constexpr uint16_t kCommandContentIds = 0x1100;
inline constexpr uint16_t kCommandReadFile = 0x1200;
inline constexpr uint16_t kCommandFolderSize = 0x1201;
inline constexpr uint16_t kCommandFileSize = 0x1202;
inline constexpr uint16_t kCommandAcknowledge1300 = 0x1300;
inline constexpr uint16_t kCommandTestFlag = 0x1301;

// Whether the agent answers `command` with a long result, read on with 0x701.
constexpr bool IsLongResultCommand(uint16_t command) {
  return command == kCommandPlaylistQuery || command == kCommandFileInfo ||
         command == kCommandContentIds || command == kCommandReadFile;
}

// "move", "read back", ...; empty for a code the agent does not know.
std::string_view CommandName(uint16_t command);

}  // namespace wire
