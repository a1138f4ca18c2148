// The begin request of an upload (0x1011 reads bytes 0 to 331, 0x1013 also the rest), read field
// by field, little-endian:
//     0  260  file name, ending with a zero byte
//   260   64  content category or MIME type, ending with a zero byte
//   324    2  storage index
//   326    2  resume flag (only its low byte counts)
//   328    4  size of the data that follows
//   332    2  0x1013: non-zero starts a new install list
//   334    2  0x1013: reserved
//   336    2  0x1013: non-zero uses the folder at 340 instead of the category folder
//   338    2  padding
//   340  260  0x1013: target folder ending with a zero byte (may end with the payload)
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "agent/protocol/wire/layouts.h"

namespace agent {

using wire::kContentBeginSize;
using wire::kFolderBeginSize;
using wire::kUploadCategoryOffset;
using wire::kUploadCategorySize;
using wire::kUploadFolderOffset;
using wire::kUploadFolderSize;
using wire::kUploadNameSize;
using wire::kUploadNewListOffset;
using wire::kUploadResumeOffset;
using wire::kUploadSizeOffset;
using wire::kUploadStorageOffset;
using wire::kUploadUseFolderOffset;

struct UploadRequest {
  std::string_view name;  // views into the request payload
  std::string_view category;
  uint16_t storage_index = 0;
  uint8_t resume = 0;
  uint32_t size = 0;
  bool new_install_list = false;
  bool use_folder = false;
  std::string_view folder;
};

// Reads the fields. Returns -1; -21 when the name has no terminating zero within its field, -12
// when the category (or, with use_folder, the folder) has none. REQUIRES: payload of at least
// kContentBeginSize bytes, and kFolderBeginSize when with_folder_fields.
int32_t ReadUploadRequest(std::span<const uint8_t> payload, bool with_folder_fields,
                          UploadRequest* request);

}  // namespace agent
