#include "agent/content/upload_request.h"

#include <algorithm>

#include "agent/content/content_descriptor.h"
#include "agent/protocol/frame_format.h"

namespace agent {
namespace {

constexpr size_t kNameSize = 260;
constexpr size_t kCategoryOffset = 260;
constexpr size_t kCategorySize = 64;
constexpr size_t kStorageOffset = 324;
constexpr size_t kResumeOffset = 326;
constexpr size_t kSizeOffset = 328;
constexpr size_t kNewListOffset = 332;
constexpr size_t kUseFolderOffset = 336;
constexpr size_t kFolderSize = 260;

// The text of a field that must end with a zero byte inside it; false when it does not.
bool TerminatedText(std::span<const uint8_t> field, std::string_view* text) {
  *text = FieldText(field);
  return text->size() < field.size();
}

}  // namespace

int32_t ReadUploadRequest(std::span<const uint8_t> payload, bool with_folder_fields,
                          UploadRequest* request) {
  *request = UploadRequest{};
  if (!TerminatedText(payload.subspan(0, kNameSize), &request->name)) return -21;
  if (!TerminatedText(payload.subspan(kCategoryOffset, kCategorySize), &request->category)) {
    return -12;
  }
  request->storage_index = ReadU16(payload, kStorageOffset);
  request->resume = static_cast<uint8_t>(ReadU16(payload, kResumeOffset) & 0xFF);
  request->size = ReadU32(payload, kSizeOffset);
  if (!with_folder_fields) return -1;
  request->new_install_list = ReadU16(payload, kNewListOffset) != 0;
  request->use_folder = ReadU16(payload, kUseFolderOffset) != 0;
  if (request->use_folder) {
    std::span<const uint8_t> rest = payload.subspan(kFolderBeginSize);
    if (!TerminatedText(rest.first(std::min(rest.size(), kFolderSize)), &request->folder)) {
      return -12;
    }
  }
  return -1;
}

}  // namespace agent
