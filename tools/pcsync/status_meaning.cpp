#include "tools/pcsync/status_meaning.h"

#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/upload_requests.h"

namespace pcsync {
namespace {

constexpr const char* kNoSuchFile = "no such file on the handset";

// The meaning of a status that only some commands answer; empty when `command` does not.
std::string CommandMeaning(uint16_t command, int16_t status) {
  switch (command) {
    case wire::kCommandBeginContentUpload:
    case wire::kCommandBeginFolderUpload:
    case wire::kCommandUploadPiece:
    case wire::kCommandFolderPiece:
    case wire::kCommandStartPlaylistUpload:
    case wire::kCommandPlaylistPiece:
      if (status == -25) return "lyric files cannot be begun with 0x1011";
      return UploadStatusMeaning(status);
    case wire::kCommandDelete:
      if (status == -12) return "the handset has no folder for this kind of file on that storage";
      if (status == -2) return std::string(kNoSuchFile) + " (or it cannot be deleted)";
      break;
    case wire::kCommandFileInfo:
      if (status == -2) return std::string(kNoSuchFile) + " (or no folder for its kind there)";
      break;
    case wire::kCommandMove:
      if (status == -12) return "the handset has no folder for this kind of file on one side";
      if (status == -2) return std::string(kNoSuchFile) + " (or it could not be copied)";
      break;
    case wire::kCommandReadFile:
    case wire::kCommandFileSize:
      if (status == -20) return kNoSuchFile;
      if (status == -21) return "the file cannot be opened for reading";
      if (status == -15) return "the handset has no memory to hold the whole file";
      break;
    case wire::kCommandFolderSize:
      if (status == -12) return "no such folder, or nothing but empty files in it";
      break;
    case wire::kCommandDeleteMapData:
      if (status == -12) return "the path does not begin with \"/\"";
      if (status == -2) return std::string(kNoSuchFile) + " (or it cannot be deleted)";
      break;
    case wire::kCommandContentIds:
      if (status == -12) return "not an application MIME type";
      if (status == -15 || status == -2) return "the handset has no memory for the list";
      break;
    case wire::kCommandPlaylistQuery:
      if (status == -2) return "the handset has no memory for the playlist";
      break;
    case wire::kCommandCommitInstall:
      if (status != -1) {
        return "the install list is missing, empty or names a .mob file on a malformed line";
      }
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

std::string StatusMeaning(uint16_t command, int16_t status) {
  if (status == -1) return "done";
  if (std::string meaning = CommandMeaning(command, status); !meaning.empty()) return meaning;
  if (status == 0) return "the handset does not know the command";
  if (status == -10) return "the frame did not start with the frame magic";
  if (status == -13) return "the frame's checksum was wrong";
  return status == -2 ? "the command failed" : "status " + std::to_string(status);
}

}  // namespace pcsync
