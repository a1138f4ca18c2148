// What a folder sync tells its user: the plan, the files that failed with the handset's status
// and its meaning, an interruption, and the playlist read back at the end. Printed as text for a
// person or as one JSON object for scripts (--json). The runner fills it; cmd_sync prints it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/pcsync/sync_handset.h"
#include "tools/pcsync/sync_plan.h"

namespace pcsync {

struct FileError {
  std::string file;  // UTF-8, as the plan names it
  uint16_t command = 0;
  int16_t status = 0;  // 0 when the failure was on the PC (reading the local file)
  std::string meaning;
};

struct SyncReport {
  std::string folder;
  int storage = 0;
  StorageRoom room;
  SyncPlan plan;
  bool dry_run = false;

  int files_sent = 0;
  uint64_t bytes_sent = 0;
  int files_deleted = 0;
  std::vector<FileError> errors;

  bool interrupted = false;
  std::string interrupted_file;         // empty when the interruption fell between files
  uint64_t interrupted_on_handset = 0;  // bytes of that file now on the handset
  uint64_t interrupted_size = 0;

  bool playlist_read = false;
  std::vector<PlaylistEntry> playlist;

  std::string connection_error;  // the session broke
};

// "storage 0 (internal)" / "storage 1 (card)".
std::string StorageName(int storage);

// The plan as a person reads it: one line per step and per skipped file, and a count line.
void PrintPlanText(const SyncReport& report, FILE* out);
// The outcome (after the plan): counts, the interruption, the playlist.
void PrintOutcomeText(const SyncReport& report, FILE* out);
// One error line: "error: FILE: handset status -14 on 0x1011 (not enough free space ...)".
std::string ErrorLine(const FileError& error);

// The whole report as one JSON object; "ok" says whether everything in the plan was done.
nlohmann::ordered_json ReportJson(const SyncReport& report);

}  // namespace pcsync
