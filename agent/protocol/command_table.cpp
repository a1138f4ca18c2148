/*
 * Holds the compile-time table that maps each command code to its reply kind, handler and minimum
 * payload, along with the lookups the dispatcher runs on it. Most entries come from the makers in
 * command_table.h; the read-back and disconnect kinds have no handler, so their entries are built
 * here. The upload-piece and folder-piece codes share WriteUploadPiece, so both write through the
 * same transfer state. A static_assert rejects a repeated code, because FindCommand returns the
 * first match and a later duplicate would never run.
 */
#include "agent/protocol/command_table.h"

#include <algorithm>
#include <array>

#include "agent/protocol/generic_commands.h"
#include "agent/protocol/wire/commands.h"
#include "agent/protocol/wire/layouts.h"

// Content modules add the headers that declare their handlers here.
#include "agent/content/content_delete.h"
#include "agent/content/content_move.h"
#include "agent/content/content_queries.h"
#include "agent/content/device_info_commands.h"
#include "agent/content/file_queries.h"
#include "agent/content/install_list.h"
#include "agent/content/map_data_delete.h"
#include "agent/content/playlist_commands.h"
#include "agent/content/transfer_state.h"
#include "agent/content/upload_begin.h"
#include "agent/content/upload_piece.h"

namespace agent {
namespace {

constexpr CommandEntry ReadBackEntry() {
  CommandEntry e;
  e.code = wire::kCommandReadBack;
  e.kind = ReplyKind::kReadBack;
  // Requiring the whole read-back request size lets RunReadBack read its two 32-bit offsets, at 0
  // and 4, without checking the payload length again.
  e.min_payload = wire::kReadBackRequestSize;
  return e;
}

// No handler and no minimum payload: the dispatcher returns kEnd for this kind without calling
// anything or sending a reply.
constexpr CommandEntry DisconnectEntry() {
  CommandEntry e;
  e.code = wire::kCommandDisconnect;
  e.kind = ReplyKind::kDisconnect;
  return e;
}

// One line per command code. Codes not listed get the unknown-command reply (0 / 0 / 0).
constexpr auto kTable = std::to_array<CommandEntry>({
    StatusCommand(wire::kCommandNoOp, AnswerSuccess),
    DisconnectEntry(),
    StatusCommand(wire::kCommandUnsupported, AnswerUnsupported),
    StatusCommand(wire::kCommandStartPlaylistUpload, StartPlaylistUpload,
                  wire::kStartPlaylistUploadSize),
    StatusCommand(wire::kCommandAcknowledge501, AnswerSuccess),
    StatusCommand(wire::kCommandAcknowledge502, AnswerSuccess),
    ReadBackEntry(),
    StatusCommand(wire::kCommandAcknowledge1300, AnswerSuccess),
    StatusCommand(wire::kCommandTestFlag, TestFlag, 1),
    // Content commands, one line each, e.g.
    //   RecordCommand(0x201, 432, AnswerDeviceIdentity),
    //   LongResultCommand(0x1002, ReadFileInformation, 0, LongResultFailure::kAlwaysGeneric),
    //   StatusCommand(0x1012, WriteUploadPiece, 0, RequestView::kWholeFrame),
    //   SizeQueryCommand(0x1202, QueryFileSize),
    // --- content commands below this line ---
    RecordCommand(wire::kCommandIdentity, wire::kIdentityRecordSize, AnswerDeviceIdentity),
    RecordCommand(wire::kCommandPlayerCapabilities, wire::kPlayerCapabilitiesRecordSize,
                  AnswerPlayerCapabilities),
    RecordCommand(wire::kCommandStorageCapacity, wire::kStorageCapacityRecordSize,
                  AnswerStorageCapacity),
    LongResultCommand(wire::kCommandPlaylistQuery, QueryPlaylist, 1),
    StatusCommand(wire::kCommandPlaylistPiece, WritePlaylistPiece, 0, RequestView::kWholeFrame),
    StatusCommand(wire::kCommandBeginContentUpload, BeginContentUpload, wire::kContentBeginSize),
    StatusCommand(wire::kCommandUploadPiece, WriteUploadPiece, 0, RequestView::kWholeFrame),
    StatusCommand(wire::kCommandBeginFolderUpload, BeginUploadToFolder, wire::kFolderBeginSize),
    StatusCommand(wire::kCommandFolderPiece, WriteUploadPiece, 0, RequestView::kWholeFrame),
    StatusCommand(wire::kCommandCommitInstall, CommitInstallList),
    StatusCommand(wire::kCommandMove, MoveContentCommand, wire::kMoveMinSize),
    StatusCommand(wire::kCommandDelete, DeleteContentCommand, wire::kDescriptorMinSize),
    StatusCommand(wire::kCommandDeleteMapData, DeleteMapDataCommand, wire::kMapDataRequestSize),
    LongResultCommand(wire::kCommandFileInfo, ContentFileInfoCommand, wire::kDescriptorMinSize,
                      LongResultFailure::kAlwaysGeneric),
    LongResultCommand(wire::kCommandContentIds, ListContentIdsCommand),
    LongResultCommand(wire::kCommandReadFile, ReadWholeFileCommand),
    SizeQueryCommand(wire::kCommandFolderSize, FolderTotalSizeCommand),
    SizeQueryCommand(wire::kCommandFileSize, FileSizeCommand),
});

// Compares every pair of entries. This is quadratic, but it runs only in the compiler.
constexpr bool CodesAreUnique() {
  for (size_t i = 0; i < kTable.size(); ++i) {
    for (size_t j = i + 1; j < kTable.size(); ++j) {
      if (kTable[i].code == kTable[j].code) return false;
    }
  }
  return true;
}
static_assert(CodesAreUnique(), "a command code appears twice in the table");

}  // namespace

// A linear search over the table. A nullptr makes the dispatcher send the unknown-command reply,
// with command 0 and status 0.
const CommandEntry* FindCommand(uint16_t code) {
  auto it = std::find_if(kTable.begin(), kTable.end(),
                         [code](const CommandEntry& e) { return e.code == code; });
  return it == kTable.end() ? nullptr : &*it;
}

// The span views the static array, so it stays valid for the whole program.
std::span<const CommandEntry> CommandTable() { return kTable; }

// Forwards to the content transfer state, so that protocol code can drop an upload through this
// header alone.
void AbandonTransfer() { CloseAndClearTransfer(); }

}  // namespace agent
