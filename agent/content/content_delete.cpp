/*
 * Deletes one content file named by a PC descriptor. It checks the name, resolves the folder from
 * category, storage index and extension, and deletes the file. It then deletes the .mlf and lyric
 * companions, ignoring whether those deletions succeed, and drops the file's playlist lines.
 * DeleteContentCommand only parses the payload and passes the descriptor to DeleteContentFile.
 */
#include "agent/content/content_delete.h"

#include <string>

#include "agent/content/file_access.h"
#include "agent/content/playlist.h"
#include "agent/content/storage_locations.h"
#include "agent/protocol/wire/names.h"
#include "agent/protocol/wire/status.h"

namespace agent {

bool IsPlainContentName(std::string_view name) {
  // Refusing both separators and the dot names keeps folder + "/" + name inside the resolved
  // folder; "../keep.dcf" and "..\\keep.dcf" both fail here.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/") == std::string_view::npos;
}

int32_t DeleteContentFile(const ContentDescriptor& file) {
  if (!IsPlainContentName(file.name)) return wire::kStatusEmptyQuery;
  const auto extension = ContentExtension(file.name);
  if (!extension) return wire::kStatusEmptyQuery;
  const std::string folder = ResolveContentFolder(file.category, file.storage_index, extension);
  if (folder.empty()) return wire::kStatusEmptyQuery;
  const std::string path = folder + "/" + file.name;
  // Only a failure on the file itself is reported. Nothing below changes the result.
  if (DeletePath(path) != 0) return kStatusFailure;

  const std::string mlf_folder = ResolveContentFolder("MULTIMEDIA/MLF", file.storage_index, "mlf");
  if (!mlf_folder.empty()) DeletePath(mlf_folder + "/" + wire::CompanionFileName(file.name));
  // Lyrics resolve only for "dcf" extensions.
  const std::string lyric_folder =
      ResolveContentFolder("MULTIMEDIA/LYR", file.storage_index, extension);
  if (!lyric_folder.empty()) DeletePath(lyric_folder + "/" + wire::LyricFileName(file.name));

  // Playlist lines are matched against the same full path that was deleted.
  RemovePlaylistEntries(file.category, file.storage_index, path);
  return kStatusSuccess;
}

int32_t DeleteContentCommand(const Request& request) {
  const auto file = ReadContentDescriptor(request.payload);
  if (!file) return kStatusFailure;
  return DeleteContentFile(*file);
}

}  // namespace agent
