// The pcsync commands that put content on the handset and work its playlist and install list:
// `put`, `put-app`, `playlist` and `commit-install`, each in its own cmd_<name>.cpp. Also the
// loop that uploads a list of files in one session, shared by `put` and `put-app`.
#pragma once

#include <string>
#include <vector>

#include "tools/pcsync/common_options.h"
#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/upload_requests.h"

namespace CLI {
class App;
}

namespace pcsync {

void AddPutCommand(CLI::App& app, CommonOptions& options);
void AddPutAppCommand(CLI::App& app, CommonOptions& options);
void AddPlaylistCommand(CLI::App& app, CommonOptions& options);
void AddCommitInstallCommand(CLI::App& app, CommonOptions& options);

// How each file of an upload list is begun; `name` is filled from the local file's name and
// `category` from DefaultCategoryFor when it is empty.
struct UploadPlan {
  std::vector<std::string> files;
  UploadBegin begin;
  bool folder_form = false;    // 0x1013 rather than 0x1011
  bool new_list_once = false;  // 0x1013: the first file starts a new install list
};

// Opens a session, uploads every file with a progress display, says goodbye. Refused files are
// reported and the rest still go; Ctrl-C or a broken connection stops the list. Returns the
// exit code: kExitOk, kExitFailureStatus when the handset refused any file, kExitUsage for a
// local file that cannot be read or named, kExitConnection, kExitInterrupted.
int RunUploads(const CommonOptions& options, const UploadPlan& plan);

// One file's entry in the JSON of `put` and `put-app`: file, ok, the handset's status and its
// meaning (or the local error), bytes sent, and where a resumed upload began.
JsonObject UploadJson(const std::string& file, const UploadOutcome& outcome,
                      uint64_t resumed_at = 0);

// `code` worsened by what happened to one file.
int UploadExitCode(int code, const UploadOutcome& outcome);

}  // namespace pcsync
