#include "tools/pcsync/upload_requests.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pcsync {
namespace {

constexpr size_t kNameSize = 260;
constexpr size_t kCategoryOffset = 260;
constexpr size_t kCategorySize = 64;
constexpr size_t kStorageOffset = 324;
constexpr size_t kResumeOffset = 326;
constexpr size_t kSizeOffset = 328;
constexpr size_t kContentBeginSize = 332;
constexpr size_t kNewListOffset = 332;
constexpr size_t kUseFolderOffset = 336;
constexpr size_t kFolderOffset = 340;
constexpr size_t kFolderSize = 260;
constexpr size_t kPlaylistHeaderSize = 8;

void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies `text` into a zero-filled field; false when it does not fit with its zero byte or
// holds a zero byte itself.
bool PutText(std::vector<uint8_t>& bytes, size_t offset, size_t size, std::string_view text) {
  if (text.size() >= size || text.find('\0') != std::string_view::npos) return false;
  std::memcpy(&bytes[offset], text.data(), text.size());
  return true;
}

std::optional<std::vector<uint8_t>> CommonPayload(const UploadBegin& b, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  if (!PutText(bytes, 0, kNameSize, b.name) ||
      !PutText(bytes, kCategoryOffset, kCategorySize, b.category)) {
    return std::nullopt;
  }
  PutU16(bytes, kStorageOffset, b.storage_index);
  PutU16(bytes, kResumeOffset, b.resume ? 1 : 0);
  PutU32(bytes, kSizeOffset, b.size);
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> ContentBeginPayload(const UploadBegin& begin) {
  return CommonPayload(begin, kContentBeginSize);
}

std::optional<std::vector<uint8_t>> FolderBeginPayload(const UploadBegin& begin) {
  size_t size = kFolderOffset + (begin.folder ? kFolderSize : 0);
  std::optional<std::vector<uint8_t>> bytes = CommonPayload(begin, size);
  if (!bytes) return std::nullopt;
  PutU16(*bytes, kNewListOffset, begin.new_install_list ? 1 : 0);
  if (begin.folder) {
    PutU16(*bytes, kUseFolderOffset, 1);
    if (!PutText(*bytes, kFolderOffset, kFolderSize, *begin.folder)) return std::nullopt;
  }
  return bytes;
}

std::vector<uint8_t> StartPlaylistUploadPayload(uint32_t size) {
  std::vector<uint8_t> bytes(4, 0);
  PutU32(bytes, 0, size);
  return bytes;
}

std::optional<PlaylistAnswer> ReadPlaylistAnswer(std::span<const uint8_t> payload) {
  if (payload.size() < kPlaylistHeaderSize + 1 || payload.back() != 0) return std::nullopt;
  PlaylistAnswer answer;
  for (size_t i = 0; i < 4; ++i) answer.count |= uint32_t{payload[i]} << (8 * i);
  answer.version.assign(payload.begin() + 4, payload.begin() + kPlaylistHeaderSize);
  std::string_view text(reinterpret_cast<const char*>(payload.data()) + kPlaylistHeaderSize,
                        payload.size() - kPlaylistHeaderSize - 1);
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
  std::string extension(dot == std::string_view::npos ? "" : file_name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension.starts_with("mlf") ? kCompanionCategory : kMusicCategory;
}

std::string UploadStatusMeaning(int16_t status) {
  switch (status) {
    case -1:
      return "done";
    case -2:
      return "the command failed";
    case -11:
      return "the name holds neither \".dcf\" nor \".mlf\"";
    case -12:
      return "no folder for this category, extension or folder";
    case -13:
      return "the frame's checksum was wrong";
    case -14:
      return "not enough free space on the storage";
    case -21:
      return "the name is too long for the handset, or the file cannot be created";
    case -22:
      return "the data ran past the announced size or could not be written";
    case -23:
      return "no upload is open";
    case -25:
      return "lyric files go through put-app --category";
    default:
      return "status " + std::to_string(status);
  }
}

}  // namespace pcsync
