// What `pcsync sync` asks of the handset, one function per request: the storage record, the
// playlist, file information, deletion and the upload begin. Each answers the handset's status
// (or nullopt when the connection failed: the keeper's client says why). Requests go through
// the SessionKeeper so that they count as activity. Single-threaded, like the client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/status_meaning.h"
#include "tools/pcsync/sync_keepalive.h"
#include "tools/pcsync/sync_scan.h"
#include "tools/pcsync/upload_requests.h"

namespace pcsync {

struct StorageRoom {
  uint64_t free_bytes = 0;
  uint64_t total_bytes = 0;
  int name_room = 0;  // bytes a content file name may take
};

// 0x203 for one storage.
std::optional<int16_t> QueryStorageRoom(SessionKeeper& keeper, int storage, StorageRoom* room);

// One playlist line: "<MULTIMEDIA/MOD:1:0:0:0:title>name".
struct PlaylistEntry {
  std::string category;
  int storage = 0;
  std::string title;
  std::string name;  // handset code page
  std::string line;  // as sent, without its line feed
};

// Splits the body of a 0x1001 answer (count, "0318", lines, NUL). Lines that do not have the
// playlist's shape are kept with only `line` set.
std::vector<PlaylistEntry> ParsePlaylist(const std::vector<uint8_t>& body);

// 0x1001 with the pattern list "*.*;" (the handset rebuilds the playlist first).
std::optional<int16_t> ReadPlaylist(SessionKeeper& keeper, std::vector<PlaylistEntry>* entries);

// 0x1002: the size of (kind, name) on the storage; status -2 when the handset has no such file.
std::optional<int16_t> QueryFileSize(SessionKeeper& keeper, int storage, ContentKind kind,
                                     std::string_view name, int64_t* size);

// 0x1003: deletes the file (and the companions the handset deletes with it).
std::optional<int16_t> DeleteContent(SessionKeeper& keeper, int storage, ContentKind kind,
                                     std::string_view name);

// Whether the upload of this file is begun with 0x1013 (which cannot continue a partial copy).
bool UsesFolderUpload(ContentKind kind, std::string_view name);

// Begins an upload of `size` bytes: 0x1011 for music and companion files (resume continues the
// handset's partial copy, `size` being the bytes still missing), 0x1013 for lyric files and for
// names the handset's 0x1011 refuses.
std::optional<int16_t> BeginUpload(SessionKeeper& keeper, int storage, ContentKind kind,
                                   std::string_view name, bool resume, uint32_t size);

// 0x1012 with one piece of at most 40950 bytes.
std::optional<int16_t> SendPiece(SessionKeeper& keeper, std::span<const uint8_t> piece);

}  // namespace pcsync
