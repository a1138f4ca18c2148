/*
 * Uploads a local file, or an in-memory playlist, to the handset. Exchange sends the begin
 * request. SendPieces then sends pieces of at most 40950 bytes, each with its own Call, and every
 * reply must be ok. A read_piece callback fills each piece, from the open file or from the
 * playlist string. Before each piece an interrupt request stops the upload, and outcome.sent
 * counts the bytes the handset accepted. A refusal records the handset's status, the command it
 * answered and the status's meaning.
 */
#include "tools/pcsync/file_upload.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/progress.h"
#include "tools/pcsync/status_meaning.h"

namespace pcsync {
namespace {

// The most payload one frame carries.
constexpr size_t kPieceSize = 40950;

// Lets LocalFile close the file on every return path, the early failures included.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using LocalFile = std::unique_ptr<FILE, FileCloser>;

// Builds an outcome carrying only a result and a message, with sent and status left at 0.
UploadOutcome Fail(UploadResult result, std::string message) {
  UploadOutcome outcome;
  outcome.result = result;
  outcome.message = std::move(message);
  return outcome;
}

// One request; false (with *outcome set) when it fails or is refused.
bool Exchange(SyncClient& client, uint16_t command, std::span<const uint8_t> payload,
              UploadOutcome* outcome) {
  std::optional<Reply> reply = client.Call(command, payload);
  // No reply at all means the transport failed; client.error() holds the reason.
  if (!reply) {
    outcome->result = UploadResult::kConnection;
    outcome->message = client.error();
    return false;
  }
  // A reply that arrived but is not ok counts as a refusal, so its status and command are kept for
  // the caller.
  if (!reply->ok()) {
    outcome->result = UploadResult::kRefused;
    outcome->status = reply->status;
    outcome->command = command;
    outcome->message = StatusMeaning(command, reply->status);
    return false;
  }
  return true;
}

// Sends `size` bytes in pieces read by `read_piece`; a zero-byte transfer sends one empty piece,
// which closes the file on the handset.
template <typename ReadPiece>
UploadOutcome SendPieces(SyncClient& client, uint16_t piece_command, uint64_t size,
                         ReadPiece read_piece, Progress* progress) {
  UploadOutcome outcome;
  std::vector<uint8_t> piece(kPieceSize);
  uint64_t left = size;
  // A do-while loop, so a zero-byte transfer still sends its one empty piece.
  do {
    if (InterruptRequested()) {
      outcome.result = UploadResult::kInterrupted;
      outcome.message = "interrupted; the partial file stays on the handset";
      return outcome;
    }
    // For 100000 bytes the pieces run 40950, 40950, 18100.
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, kPieceSize));
    if (!read_piece(piece.data(), n)) return Fail(UploadResult::kLocalFile, "cannot read the file");
    if (!Exchange(client, piece_command, std::span(piece.data(), n), &outcome)) return outcome;
    // Counted only after the handset accepted the piece.
    outcome.sent += n;
    left -= n;
    if (progress != nullptr) progress->Advance(n);
  } while (left > 0);
  return outcome;
}

}  // namespace

UploadOutcome UploadFile(SyncClient& client, const std::string& local_path, UploadBegin begin,
                         bool folder_form, uint64_t offset, Progress* progress) {
  LocalFile file(std::fopen(local_path.c_str(), "rb"));
  // Seeking to the end measures the file's length.
  if (!file || fseeko(file.get(), 0, SEEK_END) != 0) {
    return Fail(UploadResult::kLocalFile, "cannot open " + local_path);
  }
  off_t end = ftello(file.get());
  // An offset past the end fails here. With end 1000 and offset 400, 600 bytes are sent, starting
  // at byte 400.
  if (end < 0 || static_cast<uint64_t>(end) < offset ||
      fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
    return Fail(UploadResult::kLocalFile, "cannot read " + local_path);
  }
  uint64_t size = static_cast<uint64_t>(end) - offset;
  // The begin request carries the size in 32 bits.
  if (size > UINT32_MAX) {
    return Fail(UploadResult::kLocalFile, local_path + " is 4 GiB or larger");
  }
  begin.size = static_cast<uint32_t>(size);
  std::optional<std::vector<uint8_t>> payload =
      folder_form ? FolderBeginPayload(begin) : ContentBeginPayload(begin);
  // No payload means a field is too long for the handset.
  if (!payload) {
    return Fail(UploadResult::kUsage, "the name, category or folder is too long for the handset");
  }
  UploadOutcome outcome;
  uint16_t begin_command =
      folder_form ? wire::kCommandBeginFolderUpload : wire::kCommandBeginContentUpload;
  if (!Exchange(client, begin_command, *payload, &outcome)) return outcome;
  // The lambda keeps a raw pointer. `file` still owns the stream and outlives SendPieces, which
  // runs inside this return.
  FILE* f = file.get();
  return SendPieces(
      client, folder_form ? wire::kCommandFolderPiece : wire::kCommandUploadPiece, size,
      [f](uint8_t* buffer, size_t n) { return std::fread(buffer, 1, n, f) == n; }, progress);
}

UploadOutcome UploadPlaylist(SyncClient& client, const std::string& bytes, Progress* progress) {
  if (bytes.size() > UINT32_MAX) return Fail(UploadResult::kLocalFile, "the playlist is too large");
  UploadOutcome outcome;
  std::vector<uint8_t> start = StartPlaylistUploadPayload(static_cast<uint32_t>(bytes.size()));
  if (!Exchange(client, wire::kCommandStartPlaylistUpload, start, &outcome)) return outcome;
  // SendPieces asks for exactly bytes.size() bytes in total, so `at` never passes the end of the
  // string.
  size_t at = 0;
  return SendPieces(
      client, wire::kCommandPlaylistPiece, bytes.size(),
      [&](uint8_t* buffer, size_t n) {
        std::copy_n(bytes.data() + at, n, buffer);
        at += n;
        return true;
      },
      progress);
}

}  // namespace pcsync
