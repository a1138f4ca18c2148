#include "agent/content/content_move.h"

#include <algorithm>
#include <array>
#include <string>

#include "agent/content/content_delete.h"
#include "agent/content/file_access.h"
#include "agent/content/install_list.h"
#include "agent/content/playlist.h"
#include "agent/content/storage_locations.h"
#include "agent/protocol/wire/names.h"
#include "agent/protocol/wire/status.h"
#include "platform/handset_files.h"

namespace agent {
namespace {

constexpr size_t kCopyBlockSize = 4096;

// Whether two handset paths reach the same file (names match without regard to case, and both
// separators are allowed).
bool SameHandsetFile(std::string_view a, std::string_view b) {
  std::u16string wide_a, wide_b;
  std::string host_a, host_b;
  return ToPlatformPath(a, &wide_a) && ToPlatformPath(b, &wide_b) &&
         platform::Ok(platform::ResolveHandsetPath(wide_a, &host_a)) &&
         platform::Ok(platform::ResolveHandsetPath(wide_b, &host_b)) && host_a == host_b;
}

}  // namespace

bool CopyFileResuming(std::string_view source, std::string_view destination) {
  // The source is opened first so that a missing source leaves no empty destination behind.
  FileHandle in = FileOpen(source, OpenMode::kRead);
  if (!in) return false;
  FileHandle out = FileOpen(destination, OpenMode::kAppend);
  if (!out) return false;
  const int64_t already_there = FileSeek(out, 0, SeekFrom::kEnd);
  if (already_there < 0 || FileSeek(in, already_there, SeekFrom::kStart) < 0) return false;

  std::array<uint8_t, kCopyBlockSize> block;
  for (;;) {
    const size_t n = FileRead(in, block.data(), block.size());
    if (n == 0) break;
    // A short write (a full storage) keeps the source: the next attempt resumes from here.
    if (FileWrite(out, block.data(), n) != n) return false;
  }
  // A read that failed part-way also ends the loop; the sizes tell it from the real end.
  const int64_t source_size = FileSeek(in, 0, SeekFrom::kEnd);
  const int64_t copied_size = FileSeek(out, 0, SeekFrom::kEnd);
  if (source_size < 0 || copied_size < source_size) return false;
  if (!platform::Ok(out->Flush())) return false;
  FileClose(in);
  FileClose(out);
  DeletePath(source);
  return true;
}

int32_t MoveContentFile(const ContentDescriptor& source, const ContentDescriptor& destination) {
  if (!IsPlainContentName(source.name) || !IsPlainContentName(destination.name))
    return wire::kStatusEmptyQuery;
  const auto extension = ContentExtension(source.name);
  if (!extension) return wire::kStatusEmptyQuery;
  const std::string source_folder =
      ResolveContentFolder(source.category, source.storage_index, extension);
  const std::string destination_folder =
      ResolveContentFolder(destination.category, destination.storage_index, extension);
  if (source_folder.empty() || destination_folder.empty()) return wire::kStatusEmptyQuery;
  const std::string source_path = source_folder + "/" + source.name;
  const std::string destination_path = destination_folder + "/" + destination.name;

  // A move onto the file itself would append nothing and then delete the only copy.
  if (SameHandsetFile(source_path, destination_path)) return kStatusSuccess;
  if (!CopyFileResuming(source_path, destination_path)) return kStatusFailure;
  RegisterNewContent(destination.category, destination.storage_index, destination_path);

  const std::string source_lyrics =
      ResolveContentFolder("MULTIMEDIA/LYR", source.storage_index, extension);
  const std::string destination_lyrics =
      ResolveContentFolder("MULTIMEDIA/LYR", destination.storage_index, extension);
  if (!source_lyrics.empty() && !destination_lyrics.empty()) {
    // One step: a missing source lyric leaves the destination's lyric as it was.
    ReplaceFile(source_lyrics + "/" + wire::LyricFileName(source.name),
                destination_lyrics + "/" + wire::LyricFileName(destination.name));
  }
  RemovePlaylistEntries(source.category, source.storage_index, source_path);
  return kStatusSuccess;
}

int32_t MoveContentCommand(const Request& request) {
  if (request.payload.size() <= kMoveDestinationOffset) return kStatusFailure;
  const auto source = ReadContentDescriptor(request.payload.first(kMoveDestinationOffset));
  const auto destination = ReadContentDescriptor(request.payload.subspan(
      kMoveDestinationOffset,
      std::min(kMoveDestinationOffset, request.payload.size() - kMoveDestinationOffset)));
  if (!source || !destination) return kStatusFailure;
  return MoveContentFile(*source, *destination);
}

}  // namespace agent
