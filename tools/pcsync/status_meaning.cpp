/*
 * Turns a handset status into words for a person, given the command it answered. `CommandMeaning`
 * is tried first because the same status means different things for different commands. When it
 * has nothing, the wire library's own text is used for success and for four generic failures, and
 * any other status comes back as its bare number.
 */
#include "tools/pcsync/status_meaning.h"

#include "agent/protocol/wire/status.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/upload_requests.h"

namespace pcsync {
namespace {

constexpr const char* kNoSuchFile = "no such file on the handset";

// The meaning of a status that only some commands answer; empty when `command` does not.
std::string CommandMeaning(uint16_t command, int16_t status) {
  // Any status a case does not name reaches `break` and the empty result, which sends
  // `StatusMeaning` on to its generic switch.
  switch (command) {
    case wire::kCommandBeginContentUpload:
    case wire::kCommandBeginFolderUpload:
    case wire::kCommandUploadPiece:
    case wire::kCommandFolderPiece:
    case wire::kCommandStartPlaylistUpload:
    case wire::kCommandPlaylistPiece:
      // Tested before `UploadStatusMeaning`, so for all six upload commands this sentence replaces
      // whatever that function would say for the lyric status.
      if (status == wire::kStatusLyricCategory) return "lyric files cannot be begun with 0x1011";
      // An empty answer from here also falls through to the generic text.
      return UploadStatusMeaning(status);
    case wire::kCommandDelete:
      if (status == wire::kStatusEmptyQuery)
        return "the handset has no folder for this kind of file on that storage";
      if (status == wire::kStatusFailure)
        return std::string(kNoSuchFile) + " (or it cannot be deleted)";
      break;
    case wire::kCommandFileInfo:
      if (status == wire::kStatusFailure)
        return std::string(kNoSuchFile) + " (or no folder for its kind there)";
      break;
    case wire::kCommandMove:
      if (status == wire::kStatusEmptyQuery)
        return "the handset has no folder for this kind of file on one side";
      if (status == wire::kStatusFailure)
        return std::string(kNoSuchFile) + " (or it could not be copied)";
      break;
    case wire::kCommandReadFile:
    case wire::kCommandFileSize:
      if (status == wire::kStatusNoSize) return kNoSuchFile;
      if (status == wire::kStatusCannotOpen) return "the file cannot be opened for reading";
      if (status == wire::kStatusNoMemory)
        return "the handset has no memory to hold the whole file";
      break;
    case wire::kCommandFolderSize:
      if (status == wire::kStatusEmptyQuery)
        return "no such folder, or nothing but empty files in it";
      break;
    case wire::kCommandDeleteMapData:
      if (status == wire::kStatusEmptyQuery) return "the path does not begin with \"/\"";
      if (status == wire::kStatusFailure)
        return std::string(kNoSuchFile) + " (or it cannot be deleted)";
      break;
    case wire::kCommandContentIds:
      if (status == wire::kStatusEmptyQuery) return "not an application MIME type";
      if (status == wire::kStatusNoMemory || status == wire::kStatusFailure)
        return "the handset has no memory for the list";
      break;
    case wire::kCommandPlaylistQuery:
      if (status == wire::kStatusFailure) return "the handset has no memory for the playlist";
      break;
    case wire::kCommandCommitInstall:
      // `StatusMeaning` returns before calling this for success, so every status that reaches here
      // gets this one sentence.
      if (status != wire::kStatusSuccess) {
        return "the install list is missing, empty or names a .mob file on a malformed line";
      }
      break;
    default:
      break;
  }
  // Empty means "no command-specific meaning".
  return {};
}

}  // namespace

std::string StatusMeaning(uint16_t command, int16_t status) {
  // Success is handled first, so the per-command table never has to except it.
  if (status == wire::kStatusSuccess) return std::string(wire::StatusMeaning(status));
  // For example, `kCommandDelete` with `kStatusFailure` gives "no such file on the handset (or it
  // cannot be deleted)". The same status for a command without a case gets the generic wire text
  // below.
  if (std::string meaning = CommandMeaning(command, status); !meaning.empty()) return meaning;
  switch (status) {
    case wire::kStatusUnknownCommand:
    case wire::kStatusFailure:
    case wire::kStatusBadMagic:
    case wire::kStatusBadChecksum:
      return std::string(wire::StatusMeaning(status));
    default:
      // An unlisted status such as -5 gives "status -5".
      return "status " + std::to_string(status);
  }
}

}  // namespace pcsync
