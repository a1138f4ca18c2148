// Sends one local file to the handset: the begin request, then pieces of at most 40950 bytes
// (one per frame) until the announced size has gone, showing progress. Between pieces it
// watches for Ctrl-C (interrupt_guard.h): the piece in flight completes and the upload stops
// there, leaving the partial file on the handset for a resumed upload. One thread.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pcsync/sync_client.h"
#include "tools/pcsync/upload_requests.h"

namespace pcsync {

class Progress;

enum class UploadResult {
  kDone,
  kRefused,      // the handset answered a failure status (UploadOutcome::status)
  kInterrupted,  // Ctrl-C between pieces
  kConnection,   // the connection failed (the client's error says why)
  kLocalFile,    // the local file cannot be read, or is 4 GiB or larger
  kUsage,        // a name, category or folder that does not fit its field
};

struct UploadOutcome {
  UploadResult result = UploadResult::kDone;
  int16_t status = 0;    // the handset's status for kRefused
  uint16_t command = 0;  // the command it answered
  uint64_t sent = 0;     // data bytes the handset accepted
  std::string message;   // for a person
};

// Uploads `local_path` from byte `offset` on (a resumed upload sends only the rest; then
// begin.resume should be set). `begin.size` is filled in here. `folder_form` chooses 0x1013 and
// its piece command 0x1014 over 0x1011 and 0x1012. `progress` may be null.
UploadOutcome UploadFile(SyncClient& client, const std::string& local_path, UploadBegin begin,
                         bool folder_form, uint64_t offset, Progress* progress);

// Sends `bytes` as a playlist: 0x401 with the size, then 0x1004 pieces.
UploadOutcome UploadPlaylist(SyncClient& client, const std::string& bytes, Progress* progress);

}  // namespace pcsync
