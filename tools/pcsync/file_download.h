// Reading a whole handset file to the PC: the size first (0x1202), then 0x1200, whose first
// reply carries up to 40950 bytes, then 0x701 pieces of 40950 bytes to the end. The pieces are
// read here rather than through SyncClient::Call so that a caller can show progress and stop
// early. One thread per client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pcsync/sync_client.h"

namespace pcsync {

struct Download {
  int16_t status = wire::kStatusSuccess;  // the handset's failure status when it refused
  std::vector<uint8_t> data;
  std::string error;  // a failure of the connection or the protocol
};

// Called after every piece with the bytes received so far and the file's size.
using DownloadProgress = std::function<void(uint64_t done, uint64_t total)>;

// False with download->error set when the connection or the protocol failed; true otherwise,
// with download->status -1 and the file's bytes, or the handset's failure status.
bool DownloadFile(SyncClient& client, std::string_view handset_path, Download* download,
                  const DownloadProgress& progress = {});

}  // namespace pcsync
