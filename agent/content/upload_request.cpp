/*
 * Reads an upload begin request out of a payload into views, checking that each text field ends
 * with a zero byte inside it. The request is reset first, so a refused read leaves empty or
 * partial views.
 */
#include "agent/content/upload_request.h"

#include <algorithm>

#include "agent/content/content_descriptor.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "agent/protocol/wire/status.h"

namespace agent {
namespace {

// The text of a field that must end with a zero byte inside it; false when it does not.
bool TerminatedText(std::span<const uint8_t> field, std::string_view* text) {
  *text = FieldText(field);
  // A text shorter than its field left room for the zero byte; a text filling the field had none.
  return text->size() < field.size();
}

}  // namespace

int32_t ReadUploadRequest(std::span<const uint8_t> payload, bool with_folder_fields,
                          UploadRequest* request) {
  *request = UploadRequest{};
  if (!TerminatedText(payload.subspan(0, wire::kUploadNameSize), &request->name))
    return wire::kStatusCannotOpen;
  if (!TerminatedText(payload.subspan(wire::kUploadCategoryOffset, wire::kUploadCategorySize),
                      &request->category)) {
    return wire::kStatusEmptyQuery;
  }
  request->storage_index = wire::ReadU16(payload, wire::kUploadStorageOffset);
  // Only the low byte counts, so 0x0100 reads as resume 0.
  request->resume = static_cast<uint8_t>(wire::ReadU16(payload, wire::kUploadResumeOffset) & 0xFF);
  request->size = wire::ReadU32(payload, wire::kUploadSizeOffset);
  if (!with_folder_fields) return wire::kStatusSuccess;
  request->new_install_list = wire::ReadU16(payload, wire::kUploadNewListOffset) != 0;
  request->use_folder = wire::ReadU16(payload, wire::kUploadUseFolderOffset) != 0;
  if (request->use_folder) {
    // The folder may run to the payload's end, so its field is cut to what remains.
    std::span<const uint8_t> rest = payload.subspan(wire::kUploadFolderOffset);
    if (!TerminatedText(rest.first(std::min(rest.size(), wire::kUploadFolderSize)),
                        &request->folder)) {
      return wire::kStatusEmptyQuery;
    }
  }
  return wire::kStatusSuccess;
}

}  // namespace agent
