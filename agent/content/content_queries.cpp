/*
 * Answers two PC queries with long results. ListContentIdsCommand writes a fixed identifier list
 * once the payload names an application type. ContentFileInfoCommand resolves one descriptor's
 * file and writes its name, size and storage index into a record. Both allocate the result only
 * after their checks pass, and both zero the whole body before filling it.
 */
#include "agent/content/content_queries.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "agent/content/content_delete.h"
#include "agent/content/content_descriptor.h"
#include "agent/content/file_access.h"
#include "agent/content/install_list.h"
#include "agent/content/storage_locations.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "agent/protocol/wire/status.h"

namespace agent {
namespace {

// Each identifier is 18 characters and is copied as it stands into a 64-byte record. The rest of
// each record stays zero.
constexpr std::array<std::string_view, kContentIdCount> kContentIds = {
    "CONTENT/A00000000C", "CONTENT/A000000001", "CONTENT/A000090001", "CONTENT/3405140501",
    "CONTENT/B00000000C", "CONTENT/B000000001", "CONTENT/B000090001", "CONTENT/0047620790",
};

}  // namespace

int32_t ListContentIdsCommand(const Request& request, LongResult* result) {
  const std::string_view mime_type = FieldText(request.payload);
  if (!IsApplicationType(mime_type)) return wire::kStatusEmptyQuery;
  if (!AllocateLongResult(kContentIdListSize, result)) return wire::kStatusNoMemory;
  const std::span<uint8_t> body(result->data.get(), result->size);
  std::fill(body.begin(), body.end(), uint8_t{0});
  // Record k starts at 4 + k * kContentIdRecordSize; with 64-byte records, the third starts at
  // 132.
  wire::WriteU32(body, 0, kContentIdCount);
  for (size_t k = 0; k < kContentIds.size(); ++k) {
    std::copy(kContentIds[k].begin(), kContentIds[k].end(),
              body.begin() + static_cast<std::ptrdiff_t>(4 + k * kContentIdRecordSize));
  }
  return kStatusSuccess;
}

int32_t ContentFileInfoCommand(const Request& request, LongResult* result) {
  const auto file = ReadContentDescriptor(request.payload);
  // A name shorter than kInfoNameSize always leaves at least one zero byte in the name field.
  // Unlike deletion, every refusal here answers -2, not -12.
  if (!file || !IsPlainContentName(file->name) || file->name.size() >= kInfoNameSize) {
    return kStatusFailure;
  }
  const auto extension = ContentExtension(file->name);
  if (!extension) return kStatusFailure;
  const std::string folder = ResolveContentFolder(file->category, file->storage_index, extension);
  if (folder.empty()) return kStatusFailure;
  // FileSizeOf fails exactly when the file cannot be opened for reading: one open, not two.
  const int64_t file_size = FileSizeOf(folder + "/" + file->name);
  if (file_size < 0) return kStatusFailure;

  if (!AllocateLongResult(kContentInfoSize, result)) return kStatusFailure;
  const std::span<uint8_t> body(result->data.get(), result->size);
  std::fill(body.begin(), body.end(), uint8_t{0});
  std::copy(file->name.begin(), file->name.end(), body.begin());
  // Sizes above 2147483647 are clamped to it, so the signed field never turns negative.
  const int64_t size = std::min<int64_t>(file_size, std::numeric_limits<int32_t>::max());
  wire::WriteU32(body, kInfoSizeOffset, static_cast<uint32_t>(static_cast<int32_t>(size)));
  // Only the low 16 bits of the storage index fit the u16 field.
  wire::WriteU16(body, kInfoStorageOffset, static_cast<uint16_t>(file->storage_index));
  return kStatusSuccess;
}

}  // namespace agent
