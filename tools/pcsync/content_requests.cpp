/*
 * Builds the byte payloads the PC sends for the content and file-query commands, and parses their
 * fixed-size answers. Text goes into a field only through PutText, which refuses anything that
 * would lose its terminating zero. Text comes back out through TextOf, which stops at the first
 * zero. Command-line text has to be passed through ToHandsetText before it goes into a payload,
 * because the payload builders copy bytes as given.
 */
#include "tools/pcsync/content_requests.h"

#include <algorithm>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "agent/protocol/wire/layouts.h"
#include "agent/protocol/wire/map_data_cipher.h"
#include "platform/code_page.h"

namespace pcsync {
namespace {

// Copies `text` into a zero-filled field, leaving room for its zero byte.
bool PutText(std::span<uint8_t> field, std::string_view text) {
  // The zero byte needs a slot of its own, so a 64-byte field holds at most 63 characters. An
  // embedded zero is refused because the reader would cut the text there. The field must already
  // be zero-filled, since nothing is written after the text.
  if (text.size() >= field.size() || text.find('\0') != std::string_view::npos) return false;
  std::copy(text.begin(), text.end(), field.begin());
  return true;
}

// With no zero byte in the field, the whole field is the text.
std::string TextOf(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return {field.begin(), end};
}

}  // namespace

bool ToHandsetText(std::string_view utf8, std::string* out) {
  // Two steps, UTF-8 to UTF-16 and then UTF-16 to the handset's code page; either step failing
  // gives false.
  std::u16string wide;
  return platform::Ok(platform::Utf8ToUtf16(utf8, &wide)) &&
         platform::Ok(platform::Utf16ToMultiByte(wide, out));
}

std::vector<uint8_t> TextPayload(std::string_view text) {
  std::vector<uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);
  return payload;
}

std::optional<std::vector<uint8_t>> DescriptorPayload(const ContentRef& file) {
  std::vector<uint8_t> payload(wire::kDescriptorSize, 0);
  wire::WriteU32(payload, 0, static_cast<uint32_t>(file.storage_index));
  // The category field has a fixed size, while the name field runs from its offset to the end of
  // the descriptor.
  if (!PutText(std::span(payload).subspan(wire::kDescriptorCategoryOffset,
                                          wire::kDescriptorCategorySize),
               file.category) ||
      !PutText(std::span(payload).subspan(wire::kDescriptorNameOffset), file.name)) {
    return std::nullopt;
  }
  return payload;
}

std::optional<std::vector<uint8_t>> MovePayload(const ContentRef& from, const ContentRef& to) {
  auto source = DescriptorPayload(from);
  auto destination = DescriptorPayload(to);
  // If either descriptor does not fit, the whole move is refused; otherwise the destination's
  // bytes are appended after the source's.
  if (!source || !destination) return std::nullopt;
  source->insert(source->end(), destination->begin(), destination->end());
  return source;
}

void ApplyMapDataCipher(std::span<uint8_t> bytes, std::span<const uint8_t> key) {
  wire::MapDataCipher(key).Apply(bytes);
}

std::optional<std::vector<uint8_t>> MapDataDeletePayload(std::string_view path,
                                                         std::string_view mime_type) {
  std::vector<uint8_t> payload(wire::kMapDataRequestSize, 0);
  const std::span<uint8_t> path_field =
      std::span(payload).subspan(wire::kMapDataPathOffset, wire::kMapDataPathSize);
  if (!PutText(std::span(payload).first(wire::kMapDataMimeSize), mime_type) ||
      !PutText(path_field, path)) {
    return std::nullopt;
  }
  // The zero byte travels enciphered with the path.
  const size_t count = path.size() + 1;
  // Only the path and its zero byte go through the cipher; the rest of the zero-filled field stays
  // plain. For "/Map/tile.map", count is 13 + 1 = 14.
  ApplyMapDataCipher(path_field.first(count));
  wire::WriteU32(payload, wire::kMapDataCountOffset, static_cast<uint32_t>(count));
  return payload;
}

std::optional<int32_t> ReadSizeAnswer(std::span<const uint8_t> payload) {
  // The answer must be exactly the answer size; a longer or shorter payload gives none.
  if (payload.size() != wire::kSizeAnswerSize) return std::nullopt;
  return static_cast<int32_t>(wire::ReadU32(payload, 0));
}

std::optional<FileInfo> ReadFileInfo(std::span<const uint8_t> body) {
  if (body.size() != wire::kContentInfoSize) return std::nullopt;
  FileInfo info;
  info.name = TextOf(body.first(wire::kInfoNameSize));
  info.size = static_cast<int32_t>(wire::ReadU32(body, wire::kInfoSizeOffset));
  info.storage_index = wire::ReadU16(body, wire::kInfoStorageOffset);
  return info;
}

std::optional<std::vector<std::string>> ReadContentIds(std::span<const uint8_t> body) {
  if (body.size() < 4) return std::nullopt;
  const uint32_t count = wire::ReadU32(body, 0);
  // Widening to 64 bits keeps count times the record size from wrapping when the count is huge.
  // Bytes after the last record are ignored.
  if (body.size() < 4 + static_cast<uint64_t>(count) * wire::kContentIdRecordSize)
    return std::nullopt;
  std::vector<std::string> ids;
  for (uint32_t k = 0; k < count; ++k) {
    ids.push_back(
        TextOf(body.subspan(4 + k * wire::kContentIdRecordSize, wire::kContentIdRecordSize)));
  }
  return ids;
}

}  // namespace pcsync
