#include "agent/protocol/command_table.h"

#include <algorithm>
#include <array>

#include "agent/protocol/device_info_commands.h"
#include "agent/protocol/generic_commands.h"

// Content modules add the headers that declare their handlers here.
#include "agent/content/content_delete.h"
#include "agent/content/content_move.h"
#include "agent/content/content_queries.h"
#include "agent/content/file_queries.h"
#include "agent/content/install_list.h"
#include "agent/content/map_data_delete.h"
#include "agent/content/playlist_commands.h"
#include "agent/content/upload_begin.h"
#include "agent/content/upload_piece.h"

namespace agent {
namespace {

constexpr CommandEntry ReadBackEntry() {
  CommandEntry e;
  e.code = 0x701;
  e.kind = ReplyKind::kReadBack;
  e.min_payload = 8;
  return e;
}

constexpr CommandEntry DisconnectEntry() {
  CommandEntry e;
  e.code = 0x17F;
  e.kind = ReplyKind::kDisconnect;
  return e;
}

// One line per command code. Codes not listed get the unknown-command reply (0 / 0 / 0).
constexpr auto kTable = std::to_array<CommandEntry>({
    StatusCommand(0x101, AnswerSuccess),
    DisconnectEntry(),
    StatusCommand(0x301, AnswerUnsupported),
    StatusCommand(0x401, StartPlaylistUpload, 4),
    StatusCommand(0x501, AnswerSuccess),
    StatusCommand(0x502, AnswerSuccess),
    ReadBackEntry(),
    StatusCommand(0x1300, AnswerSuccess),
    StatusCommand(0x1301, TestFlag, 1),
    // Content commands, one line each, e.g.
    //   RecordCommand(0x201, 432, AnswerDeviceIdentity),
    //   LongResultCommand(0x1002, ReadFileInformation, 0, LongResultFailure::kAlwaysGeneric),
    //   StatusCommand(0x1012, WriteUploadPiece, 0, RequestView::kWholeFrame),
    //   SizeQueryCommand(0x1202, QueryFileSize),
    // --- content commands below this line ---
    RecordCommand(0x201, 432, AnswerDeviceIdentity),
    RecordCommand(0x202, 84, AnswerPlayerCapabilities),
    RecordCommand(0x203, 40, AnswerStorageCapacity),
    LongResultCommand(0x1001, QueryPlaylist, 1),
    StatusCommand(0x1004, WritePlaylistPiece, 0, RequestView::kWholeFrame),
    StatusCommand(0x1011, BeginContentUpload, 332),
    StatusCommand(0x1012, WriteUploadPiece, 0, RequestView::kWholeFrame),
    StatusCommand(0x1013, BeginUploadToFolder, 340),
    StatusCommand(0x1014, WriteUploadPiece, 0, RequestView::kWholeFrame),
    StatusCommand(0x1015, CommitInstallList),
    StatusCommand(0x601, MoveContentCommand, 669),
    StatusCommand(0x1003, DeleteContentCommand, 69),
    StatusCommand(0x1005, DeleteMapDataCommand, 328),
    LongResultCommand(0x1002, ContentFileInfoCommand, 69, LongResultFailure::kAlwaysGeneric),
    LongResultCommand(0x1100, ListContentIdsCommand),
    LongResultCommand(0x1200, ReadWholeFileCommand),
    SizeQueryCommand(0x1201, FolderTotalSizeCommand),
    SizeQueryCommand(0x1202, FileSizeCommand),
});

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

const CommandEntry* FindCommand(uint16_t code) {
  auto it = std::find_if(kTable.begin(), kTable.end(),
                         [code](const CommandEntry& e) { return e.code == code; });
  return it == kTable.end() ? nullptr : &*it;
}

std::span<const CommandEntry> CommandTable() { return kTable; }

}  // namespace agent
