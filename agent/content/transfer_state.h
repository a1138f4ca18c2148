// The session's single transfer record, shared by content uploads and the playlist upload. The
// upload commands fill it; the session abandons it (through the command table) on a corrupted
// frame and at its end. Receive thread only (and EndSync after that thread has stopped).
#pragma once

#include <cstdint>
#include <string>

#include "agent/content/file_access.h"

namespace agent {

struct TransferState {
  FileHandle file;             // the open transfer file, or empty
  uint8_t resume = 0;          // copied from an upload's begin request
  uint32_t expected_size = 0;  // bytes still to arrive
  uint32_t written_size = 0;   // bytes written since the transfer began
  int32_t storage_index = 0;   // 0 internal, 1 card
  std::string category;        // content category or MIME type, at most 63 characters
  std::string path;            // full multibyte path of the open file, at most 259
};

TransferState& Transfer();

// Empties the record; storage_index keeps its value. Closes nothing: close the file first.
void ClearTransfer();

// Closes the transfer file if one is open, then clears the record.
void CloseAndClearTransfer();

}  // namespace agent
