/*
 * Wraps the requests the sync command makes (storage room, playlist, file size, delete, upload
 * begin and pieces) around `SessionKeeper::Call`. Each helper builds its payload with the content
 * or upload encoders. It returns the handset's status, nullopt when no reply came, or
 * `kStatusFailure` when a payload could not be built or a success body could not be decoded.
 * Out-parameters are written only on a success reply.
 */
#include "tools/pcsync/sync_handset.h"

#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/device_records.h"
#include "tools/pcsync/sync_plan.h"
#include "tools/pcsync/upload_requests.h"

namespace pcsync {
namespace {

// Callers turn a nullopt from `DescriptorPayload` into `kStatusFailure` without sending anything.
std::optional<std::vector<uint8_t>> Descriptor(int storage, ContentKind kind,
                                               std::string_view name) {
  ContentRef file;
  file.storage_index = storage;
  file.category = ContentCategory(kind);
  file.name = std::string(name);
  return DescriptorPayload(file);
}

// Nullopt means the keeper got no reply; its own error state says why.
std::optional<int16_t> StatusOf(const std::optional<Reply>& reply) {
  if (!reply) return std::nullopt;
  return reply->status;
}

// "<MULTIMEDIA/MOD:1:0:0:0:title>name"; the category itself holds no ":".
PlaylistEntry ParsePlaylistLine(std::string line) {
  PlaylistEntry entry;
  size_t close = line.find('>');
  // A line without a leading '<' or without a '>' keeps only `line`; the parsed fields stay at
  // their defaults.
  if (!line.empty() && line.front() == '<' && close != std::string::npos) {
    std::string_view fields = std::string_view(line).substr(1, close - 1);
    std::vector<std::string_view> parts;
    // Splits off at most five colon-separated fields, and the rest becomes the title, so a title
    // may itself contain ':'. For example, "<MULTIMEDIA/MOD:1:0:0:0:title>name" gives category
    // "MULTIMEDIA/MOD", storage 1, title "title" and name "name".
    for (int i = 0; i < 5; ++i) {
      size_t colon = fields.find(':');
      if (colon == std::string_view::npos) break;
      parts.push_back(fields.substr(0, colon));
      fields = fields.substr(colon + 1);
    }
    // The second field must be one decimal digit, or nothing but `line` is filled in.
    if (parts.size() == 5 && parts[1].size() == 1 && parts[1][0] >= '0' && parts[1][0] <= '9') {
      entry.category = std::string(parts[0]);
      entry.storage = parts[1][0] - '0';
      entry.title = std::string(fields);
      entry.name = line.substr(close + 1);
    }
  }
  // The raw line is kept in every case.
  entry.line = std::move(line);
  return entry;
}

}  // namespace

std::optional<int16_t> QueryStorageRoom(SessionKeeper& keeper, int storage, StorageRoom* room) {
  std::optional<Reply> reply = keeper.Call(wire::kCommandStorageCapacity);
  if (!reply) return std::nullopt;
  if (!reply->ok()) return reply->status;
  std::optional<StorageCapacities> capacities = DecodeStorageCapacity(reply->payload);
  // A success reply whose body does not decode is reported as `kStatusFailure`.
  if (!capacities) return wire::kStatusFailure;
  // Storage 0 selects the first capacity, and any other index selects the second.
  const StorageCapacity& capacity = (*capacities)[storage == 0 ? 0 : 1];
  room->total_bytes = capacity.total_bytes();
  room->free_bytes = capacity.free_bytes();
  room->name_room = static_cast<int>(capacity.name_room);
  return reply->status;
}

std::vector<PlaylistEntry> ParsePlaylist(const std::vector<uint8_t>& body) {
  std::vector<PlaylistEntry> entries;
  std::optional<PlaylistAnswer> answer = ReadPlaylistAnswer(body);
  // An undecodable answer yields an empty list.
  if (!answer) return entries;
  for (std::string& line : answer->lines) {
    // Empty lines are dropped.
    if (!line.empty()) entries.push_back(ParsePlaylistLine(std::move(line)));
  }
  return entries;
}

std::optional<int16_t> ReadPlaylist(SessionKeeper& keeper, std::vector<PlaylistEntry>* entries) {
  // The pattern "*.*;" followed by a zero byte.
  constexpr uint8_t kEverything[] = {'*', '.', '*', ';', 0};
  std::optional<Reply> reply = keeper.Call(wire::kCommandPlaylistQuery, kEverything);
  if (!reply) return std::nullopt;
  // On a failure status `entries` is left untouched.
  if (reply->ok()) *entries = ParsePlaylist(reply->payload);
  return reply->status;
}

std::optional<int16_t> QueryFileSize(SessionKeeper& keeper, int storage, ContentKind kind,
                                     std::string_view name, int64_t* size) {
  std::optional<std::vector<uint8_t>> request = Descriptor(storage, kind, name);
  if (!request) return wire::kStatusFailure;
  std::optional<Reply> reply = keeper.Call(wire::kCommandFileInfo, *request);
  if (!reply) return std::nullopt;
  if (!reply->ok()) return reply->status;
  std::optional<FileInfo> info = ReadFileInfo(reply->payload);
  if (!info) return wire::kStatusFailure;
  *size = info->size;
  return reply->status;
}

std::optional<int16_t> DeleteContent(SessionKeeper& keeper, int storage, ContentKind kind,
                                     std::string_view name) {
  std::optional<std::vector<uint8_t>> request = Descriptor(storage, kind, name);
  if (!request) return wire::kStatusFailure;
  return StatusOf(keeper.Call(wire::kCommandDelete, *request));
}

// Any file that cannot resume is sent with the folder form.
bool UsesFolderUpload(ContentKind kind, std::string_view name) {
  return !CanResumeUpload(kind, name);
}

std::optional<int16_t> BeginUpload(SessionKeeper& keeper, int storage, ContentKind kind,
                                   std::string_view name, bool resume, uint32_t size) {
  UploadBegin begin;
  begin.name = std::string(name);
  begin.category = ContentCategory(kind);
  begin.storage_index = static_cast<uint16_t>(storage);
  bool folder_form = UsesFolderUpload(kind, name);
  // Resume is only ever set on the content form.
  begin.resume = resume && !folder_form;
  begin.size = size;
  std::optional<std::vector<uint8_t>> payload =
      folder_form ? FolderBeginPayload(begin) : ContentBeginPayload(begin);
  if (!payload) return wire::kStatusFailure;
  // The command always matches the payload form chosen above.
  return StatusOf(keeper.Call(
      folder_form ? wire::kCommandBeginFolderUpload : wire::kCommandBeginContentUpload, *payload));
}

std::optional<int16_t> SendPiece(SessionKeeper& keeper, std::span<const uint8_t> piece) {
  return StatusOf(keeper.Call(wire::kCommandUploadPiece, piece));
}

}  // namespace pcsync
