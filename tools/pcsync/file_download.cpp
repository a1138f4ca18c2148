/*
 * Downloads one handset file into Download::data. DownloadFile asks for the size, then sends the
 * read-file request, whose first reply carries up to one piece. It then asks for read-back ranges
 * [start, start + n) until the data reaches that size. ReadPiece reads each reply, checks its
 * magic, command, checksum and length field, and appends the payload. A handset failure status
 * ends the call with true and that status kept, while connection or protocol failures set error
 * and return false. After a nonzero file whose last piece was full, or that fit in the first
 * reply, an empty range releases the agent's hold on the file.
 */
#include "tools/pcsync/file_download.h"

#include <algorithm>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "tools/pcsync/content_requests.h"

namespace pcsync {
namespace {

// The bytes one read-back reply carries; every request asks for at most this many.
constexpr size_t kPiece = wire::kMaxFramePayload;  // 40950
// The length field of a full read-back frame: the agent counts its capacity plus 6.
constexpr uint16_t kFullPieceLength = 40958;

bool Fail(Download* download, std::string message) {
  download->error = std::move(message);
  return false;
}

// Reads one reply frame of `command` carrying `carried` payload bytes when it succeeds, and
// appends them to download->data. `expected_length` is what its length field must read.
bool ReadPiece(SyncClient& client, uint16_t command, size_t carried, uint16_t expected_length,
               Download* download) {
  auto header = client.ReadExactly(wire::kFrameHeaderSize);
  if (!header) return Fail(download, client.error());
  // The magic and command are checked before the status is trusted, so a stray frame is never read
  // as this reply.
  const wire::FrameHeader fields = wire::ParseFrameHeader(*header);
  if (fields.magic != wire::kFrameMagic || fields.command != command) {
    return Fail(download, "the handset answered with an unexpected frame");
  }
  download->status = static_cast<int16_t>(fields.status);
  // A failure reply has no payload, only its 2 checksum bytes. A successful one carries `carried`
  // bytes first: 40950 payload bytes means 40952 bytes are read.
  const size_t rest = (download->status == wire::kStatusSuccess ? carried : 0) + 2;
  auto tail = client.ReadExactly(rest);
  if (!tail) return Fail(download, client.error());
  // The checksum covers the header and the tail together, so both go into one buffer.
  header->insert(header->end(), tail->begin(), tail->end());
  if (!wire::VerifyChecksum(*header, header->size())) {
    return Fail(download, "a reply failed its checksum");
  }
  // A refusal is not a protocol failure, so the caller gets true with status set.
  if (download->status != wire::kStatusSuccess) return true;
  // The field is 16 bits wide, so a first reply for a 70000-byte file reads 4464.
  if (fields.length != expected_length) {
    return Fail(download, "the file changed on the handset while it was read");
  }
  // Keeps only the payload, dropping the header and the trailing 2 checksum bytes.
  download->data.insert(download->data.end(), header->begin() + wire::kFrameHeaderSize,
                        header->end() - 2);
  return true;
}

bool SendReadBack(SyncClient& client, size_t start, size_t end, Download* download) {
  std::vector<uint8_t> range(8);
  // The end offset goes first, at offset 0, and the start follows at offset 4.
  wire::WriteU32(range, 0, static_cast<uint32_t>(end));
  wire::WriteU32(range, 4, static_cast<uint32_t>(start));
  if (!client.SendRaw(BuildRequest(wire::kCommandReadBack, range))) {
    return Fail(download, client.error());
  }
  return true;
}

}  // namespace

bool DownloadFile(SyncClient& client, std::string_view handset_path, Download* download,
                  const DownloadProgress& progress) {
  // Cleared so that a reused Download never mixes in bytes or errors from an earlier call.
  download->data.clear();
  download->error.clear();
  const std::vector<uint8_t> path = TextPayload(handset_path);
  auto size_reply = client.Call(wire::kCommandFileSize, path);
  if (!size_reply) return Fail(download, client.error());
  const auto answered = ReadSizeAnswer(size_reply->payload);
  // -20 with a size of 0 is an empty file, which can still be read.
  if (!answered || *answered < 0) {
    // A size answer that is missing or negative counts as a refusal, so the handset's status is
    // kept. If the handset claimed success, kStatusFailure is used instead.
    download->status =
        size_reply->status == wire::kStatusSuccess ? wire::kStatusFailure : size_reply->status;
    return true;
  }
  const size_t size = static_cast<size_t>(*answered);

  if (!client.SendRaw(BuildRequest(wire::kCommandReadFile, path)))
    return Fail(download, client.error());
  // A 100000-byte file gets 40950 bytes here and expects the length field 34464, which is 100000 %
  // 65536.
  if (!ReadPiece(client, wire::kCommandReadFile, std::min(size, kPiece),
                 static_cast<uint16_t>(size % 65536), download)) {
    return false;
  }
  if (download->status != wire::kStatusSuccess) return true;
  download->data.reserve(size);
  if (progress) progress(download->data.size(), size);

  // An empty file has nothing held. For any other size, the first reply alone leaves the file
  // held.
  bool buffer_held = size > 0;
  while (download->data.size() < size) {
    const size_t start = download->data.size();
    const size_t n = std::min(size - start, kPiece);
    if (!SendReadBack(client, start, start + n, download)) return false;
    // A full piece's length field reads kFullPieceLength rather than 40950, while a shorter last
    // piece reads its own size.
    const bool full = n == kPiece;
    if (!ReadPiece(client, wire::kCommandReadBack, n,
                   full ? kFullPieceLength : static_cast<uint16_t>(n), download)) {
      return false;
    }
    if (download->status != wire::kStatusSuccess) return true;
    buffer_held = full;
    if (progress) progress(download->data.size(), size);
  }
  // A full last piece leaves the file held by the agent; an empty piece releases it.
  if (buffer_held) {
    // A range with start equal to end asks for nothing and releases the file.
    if (!SendReadBack(client, size, size, download)) return false;
    if (!ReadPiece(client, wire::kCommandReadBack, 0, 0, download)) return false;
  }
  return true;
}

}  // namespace pcsync
