// `pcsync put --resume`: continues interrupted uploads. For each file it asks the handset how
// much of it is there (the file information record, 0x1002) and sends only the rest with the
// resume flag; a file that is not there goes whole, one that is complete is left alone.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/upload_commands.h"

namespace pcsync {

// Bytes of `file` on the handset: 0 when it is not there (the record is refused); none when the
// connection failed.
std::optional<uint64_t> BytesOnHandset(SyncClient& client, const ContentRef& file);

// As RunUploads, for files in category folders (0x1011), resuming each where it stopped.
int RunResumedUploads(const CommonOptions& options, const UploadPlan& plan);

}  // namespace pcsync
