/*
 * Deciphers the path of a 0x1005 request in a local copy and deletes that file only when the
 * request's MIME field equals the map-data type.
 */
#include "agent/content/map_data_delete.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "agent/content/content_descriptor.h"
#include "agent/content/file_access.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "agent/protocol/wire/map_data_cipher.h"
#include "agent/protocol/wire/status.h"

namespace agent {

int32_t DeleteMapDataCommand(const Request& request) {
  if (request.payload.size() < kMapDataRequestSize) return kStatusFailure;
  std::array<uint8_t, kMapDataPathSize> path_field;
  std::copy_n(request.payload.begin() + kMapDataPathOffset, path_field.size(), path_field.begin());
  // The count is capped at the 260-byte field, so a larger u32 deciphers the whole field and never
  // more.
  const size_t count =
      std::min<size_t>(wire::ReadU32(request.payload, kMapDataCountOffset), path_field.size());
  wire::MapDataCipher().Apply(std::span(path_field).first(count));

  const std::string_view path = FieldText(path_field);
  // The path is checked before the MIME type, so a path without a leading "/" gives -12 even for
  // another type.
  if (path.empty() || path.front() != '/') return wire::kStatusEmptyQuery;
  if (FieldText(request.payload.first(kMapDataMimeSize)) != kMapDataMimeType) {
    return kStatusSuccess;
  }
  return DeletePath(path) == 0 ? kStatusSuccess : kStatusFailure;
}

}  // namespace agent
