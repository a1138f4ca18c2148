/*
 * Gives each command code a readable name through a fixed table of code–name pairs. The table is
 * searched in order, and an unknown code gets an empty name.
 */
#include "agent/protocol/wire/commands.h"

#include <array>
#include <utility>

namespace wire {
namespace {

// Each code should appear only once, because the search returns the first matching entry and any
// later entry for the same code would never be reached.
constexpr auto kNames = std::to_array<std::pair<uint16_t, std::string_view>>({
    {kCommandNoOp, "no-op"},
    {kCommandDisconnect, "disconnect"},
    {kCommandIdentity, "identity"},
    {kCommandPlayerCapabilities, "player capabilities"},
    {kCommandStorageCapacity, "storage capacity"},
    {kCommandUnsupported, "unsupported"},
    {kCommandStartPlaylistUpload, "start playlist upload"},
    {kCommandAcknowledge501, "acknowledge 0x501"},
    {kCommandAcknowledge502, "acknowledge 0x502"},
    {kCommandMove, "move"},
    {kCommandReadBack, "read back"},
    {kCommandPlaylistQuery, "playlist query"},
    {kCommandFileInfo, "file information"},
    {kCommandDelete, "delete"},
    {kCommandPlaylistPiece, "playlist piece"},
    {kCommandDeleteMapData, "delete map data"},
    {kCommandBeginContentUpload, "begin content upload"},
    {kCommandUploadPiece, "upload piece"},
    {kCommandBeginFolderUpload, "begin folder upload"},
    {kCommandFolderPiece, "folder upload piece"},
    {kCommandCommitInstall, "commit install list"},
    {kCommandContentIds, "content identifiers"},
    {kCommandReadFile, "read file"},
    {kCommandFolderSize, "folder size"},
    {kCommandFileSize, "file size"},
    {kCommandAcknowledge1300, "acknowledge 0x1300"},
    {kCommandTestFlag, "test flag"},
});

}  // namespace

// A linear scan over about two dozen entries. The empty view returned for an unknown code lets
// callers test the result with empty().
std::string_view CommandName(uint16_t command) {
  for (const auto& [code, name] : kNames) {
    if (code == command) return name;
  }
  return {};
}

}  // namespace wire
