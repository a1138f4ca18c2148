/*
 * Builds the begin request payloads by writing text and little-endian integers at fixed offsets
 * into zero-filled buffers; both begin forms share CommonPayload, and the folder form adds its
 * flags and an optional folder field after it. Also splits 0x1001's answer into lines, picks a
 * default category from an extension and turns statuses into messages.
 */
#include "tools/pcsync/upload_requests.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "agent/protocol/wire/layouts.h"

namespace pcsync {
namespace {

// A u32 line count and four version bytes.
constexpr size_t kPlaylistHeaderSize = 8;

// Copies `text` into a zero-filled field; false when it does not fit with its zero byte or
// holds a zero byte itself.
bool PutText(std::vector<uint8_t>& bytes, size_t offset, size_t size, std::string_view text) {
  // size counts the zero byte, so a 260-byte field takes at most 259 characters; an embedded zero
  // would cut the text short where it is read as zero-terminated.
  if (text.size() >= size || text.find('\0') != std::string_view::npos) return false;
  std::memcpy(&bytes[offset], text.data(), text.size());
  return true;
}

std::optional<std::vector<uint8_t>> CommonPayload(const UploadBegin& b, size_t size) {
  // Zero-filled so every text field keeps its terminator and unused bytes are zero.
  std::vector<uint8_t> bytes(size, 0);
  if (!PutText(bytes, 0, wire::kUploadNameSize, b.name) ||
      !PutText(bytes, wire::kUploadCategoryOffset, wire::kUploadCategorySize, b.category)) {
    return std::nullopt;
  }
  wire::WriteU16(bytes, wire::kUploadStorageOffset, b.storage_index);
  // The flag becomes 0 or 1.
  wire::WriteU16(bytes, wire::kUploadResumeOffset, uint16_t{b.resume});
  wire::WriteU32(bytes, wire::kUploadSizeOffset, b.size);
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> ContentBeginPayload(const UploadBegin& begin) {
  return CommonPayload(begin, wire::kContentBeginSize);
}

std::optional<std::vector<uint8_t>> FolderBeginPayload(const UploadBegin& begin) {
  // 340 bytes without a folder; with one, the folder field is appended, 600 bytes in all.
  size_t size = wire::kUploadFolderOffset + (begin.folder ? wire::kUploadFolderSize : 0);
  std::optional<std::vector<uint8_t>> bytes = CommonPayload(begin, size);
  if (!bytes) return std::nullopt;
  wire::WriteU16(*bytes, wire::kUploadNewListOffset, uint16_t{begin.new_install_list});
  if (begin.folder) {
    wire::WriteU16(*bytes, wire::kUploadUseFolderOffset, 1);
    if (!PutText(*bytes, wire::kUploadFolderOffset, wire::kUploadFolderSize, *begin.folder)) {
      return std::nullopt;
    }
  }
  return bytes;
}

std::vector<uint8_t> StartPlaylistUploadPayload(uint32_t size) {
  std::vector<uint8_t> bytes(4, 0);
  wire::WriteU32(bytes, 0, size);
  return bytes;
}

std::optional<PlaylistAnswer> ReadPlaylistAnswer(std::span<const uint8_t> payload) {
  // Needs at least the 8-byte header plus the closing zero, and the last byte must be that zero.
  if (payload.size() < kPlaylistHeaderSize + 1 || payload.back() != 0) return std::nullopt;
  PlaylistAnswer answer;
  answer.count = wire::ReadU32(payload, 0);
  answer.version.assign(payload.begin() + 4, payload.begin() + kPlaylistHeaderSize);
  std::string_view text(reinterpret_cast<const char*>(payload.data()) + kPlaylistHeaderSize,
                        payload.size() - kPlaylistHeaderSize - 1);
  // Splits on line feeds: "<a>a.dcf\n<b>b.dcf\n" gives two lines, with no empty third because the
  // loop stops when start reaches the end; a last line without a line feed is still taken, and an
  // empty text gives none.
  for (size_t start = 0; start < text.size();) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) lf = text.size();
    answer.lines.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return answer;
}

std::string_view DefaultCategoryFor(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  // Text after the last dot; no dot gives an empty extension, hence music.
  std::string extension(dot == std::string_view::npos ? "" : file_name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A prefix test, so "x.MLF" and "x.mlfz" both go to the companion category.
  return extension.starts_with("mlf") ? wire::kCompanionCategory : wire::kMusicCategory;
}

std::string UploadStatusMeaning(int16_t status) {
  switch (status) {
    case wire::kStatusSuccess:
      return "done";
    case wire::kStatusFailure:
      return "the command failed";
    case wire::kStatusNotContentName:
      return "the name holds neither \".dcf\" nor \".mlf\"";
    case wire::kStatusEmptyQuery:
      return "no folder for this category, extension or folder";
    case wire::kStatusBadChecksum:
      return "the frame's checksum was wrong";
    case wire::kStatusNoSpace:
      return "not enough free space on the storage";
    case wire::kStatusCannotOpen:
      return "the name is too long for the handset, or the file cannot be created";
    case wire::kStatusOverrun:
      return "the data ran past the announced size or could not be written";
    case wire::kStatusNoUpload:
      return "no upload is open";
    case wire::kStatusLyricCategory:
      return "lyric files go through put-app --category";
    default:
      // Unknown statuses appear as their number.
      return "status " + std::to_string(status);
  }
}

}  // namespace pcsync
