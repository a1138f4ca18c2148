// Carries out a folder sync over an open session: asks the handset for its room, playlist and
// file sizes, builds the plan, then (unless it is a dry run) deletes and sends what the plan
// says, one frame at a time, and reads the playlist back. Ctrl-C (interrupt_guard.h) stops it
// between frames. Runs on the client's thread.
#pragma once

#include <functional>

#include "tools/pcsync/sync_keepalive.h"
#include "tools/pcsync/sync_report.h"
#include "tools/pcsync/sync_scan.h"

namespace pcsync {

struct SyncOptions {
  int storage = 0;
  bool delete_missing = false;
  bool dry_run = false;
  bool show_progress = true;  // the progress display on standard error
};

// The handset's copies of the local files and, with delete_missing, of the music in its
// playlist and the companions that music may have. False when the session broke.
bool ReadHandsetState(SessionKeeper& keeper, const LocalMusic& local, const SyncOptions& options,
                      std::vector<HandsetFile>* handset);

// Fills *report and returns the exit code: kExitOk, kExitFailureStatus (a file failed),
// kExitConnection (the session broke) or kExitInterrupted. `on_plan` sees the report once the
// plan is known, before anything changes on the handset.
int RunSync(SessionKeeper& keeper, LocalMusic local, const SyncOptions& options, SyncReport* report,
            const std::function<void(const SyncReport&)>& on_plan);

}  // namespace pcsync
