// The plan of a folder sync: which files go to the handset whole, which continue a partial
// copy, which replace a different copy, and (with --delete) which handset files go because the
// folder no longer has them. A pure function of the local folder and of what the handset was
// found to hold, so that --dry-run shows exactly what a sync will do. Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pcsync/sync_scan.h"

namespace pcsync {

// One file on the synced storage of the handset, as the handset reported it.
struct HandsetFile {
  ContentKind kind = ContentKind::kMusic;
  std::string name;  // handset code page
  uint64_t size = 0;
};

enum class SyncAction {
  kDelete,   // on the handset only, and --delete asked for it
  kUpload,   // not on the handset
  kResume,   // the handset holds the first handset_size bytes: send the rest
  kReplace,  // the handset holds a copy of another size that cannot be continued
};

struct SyncStep {
  SyncAction action = SyncAction::kUpload;
  ContentKind kind = ContentKind::kMusic;
  std::string handset_name;  // handset code page
  std::string display_name;  // UTF-8: the local relative name, or the handset name decoded
  std::string local_path;    // empty for kDelete
  uint64_t local_size = 0;
  uint64_t handset_size = 0;  // the handset's copy (bytes kept when resuming)

  uint64_t bytes_to_send() const;
};

struct SyncPlan {
  std::vector<SyncStep> steps;          // deletions first, then transfers in local order
  std::vector<std::string> up_to_date;  // local relative names already on the handset
  std::vector<SkippedFile> skipped;     // from the scan and the name conversion
  int files_to_send = 0;
  uint64_t bytes_to_send = 0;
  int files_to_delete = 0;
};

// Compares the folder with the handset. A local file is up to date when the handset holds a file
// of the same kind, name (ignoring case) and size; partial copies of music and companion files
// are continued, other differing copies are sent again. With delete_missing, handset files that
// the folder lacks are deleted, and files a deletion takes with it (the handset deletes a music
// file's companion and lyric files with it) are sent again when the folder has them.
SyncPlan BuildSyncPlan(const LocalMusic& local, const std::vector<HandsetFile>& handset,
                       bool delete_missing);

// Whether an upload of this file can continue a partial copy: the handset continues uploads only
// into music and companion folders, and only for names with ".dcf" or ".mlf" as written here.
bool CanResumeUpload(ContentKind kind, std::string_view handset_name);

// The files a delete request for (kind, name) removes on the handset, itself included.
std::vector<HandsetFile> FilesRemovedByDelete(ContentKind kind, std::string_view name);

const char* SyncActionName(SyncAction action);  // "delete", "upload", "resume", "replace"

}  // namespace pcsync
