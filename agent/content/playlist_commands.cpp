/*
 * Answers the playlist query by rebuilding the playlist and packing its filtered lines into a long
 * result. It also handles a playlist upload through the shared transfer state: 0x401 resets that
 * state with an expected size, and 0x1004 opens the playlist at the first piece and writes through
 * WriteTransferPiece.
 */
#include "agent/content/playlist_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "agent/content/content_descriptor.h"
#include "agent/content/playlist.h"
#include "agent/content/transfer_state.h"
#include "agent/content/upload_piece.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace agent {

namespace {
constexpr size_t kLineCountSize = 4;
constexpr size_t kLinesOffset = kLineCountSize + sizeof kPlaylistVersion;
}  // namespace

int32_t QueryPlaylist(const Request& request, LongResult* result) {
  std::string_view patterns = FieldText(request.payload);
  if (patterns.size() == request.payload.size()) return kStatusFailure;  // no terminating zero
  size_t size = RebuildPlaylist();
  // RebuildPlaylist returns the size plus one, so the capacity passed here leaves room for every
  // line of the rebuilt playlist.
  std::string text = ReadPlaylistFiltered(patterns, size + 1);
  // Adding the line feed makes the last line end as the answer promises, and it makes the count of
  // line feeds equal the line count.
  if (!text.empty() && text.back() != '\n') text += '\n';
  // For an empty playlist this is 4 + 4 + 0 + 1 = 9 bytes: a zero count, "0318" and the final
  // zero.
  size_t length = kLinesOffset + text.size() + 1;
  if (!AllocateLongResult(length, result)) return kStatusFailure;
  std::span<uint8_t> reply(result->data.get(), length);
  wire::WriteU32(reply, 0, static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n')));
  std::memcpy(&reply[kLineCountSize], kPlaylistVersion, sizeof kPlaylistVersion);
  std::memcpy(&reply[kLinesOffset], text.data(), text.size());
  reply[length - 1] = 0;
  return kStatusSuccess;
}

int32_t StartPlaylistUpload(const Request& request) {
  if (request.payload.size() < 4) return kStatusFailure;
  CloseAndClearTransfer();
  Transfer().expected_size = wire::ReadU32(request.payload, 0);
  return kStatusSuccess;
}

int32_t WritePlaylistPiece(const Request& request) {
  TransferState& t = Transfer();
  // With no open file no upload is under way. A content upload's open file keeps receiving these
  // pieces instead.
  if (!t.file) {
    t.file = FileOpen(kPlaylistPath, OpenMode::kCreate);
    if (!t.file) {
      ClearTransfer();
      return kStatusCannotCreate;
    }
    t.path = kPlaylistPath;
  }
  return WriteTransferPiece(request.payload);
}

}  // namespace agent
