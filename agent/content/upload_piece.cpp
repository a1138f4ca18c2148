#include "agent/content/upload_piece.h"

#include "agent/content/transfer_state.h"

namespace agent {

int32_t WriteTransferPiece(std::span<const uint8_t> piece) {
  TransferState& t = Transfer();
  // 64-bit so that a count near 4 GiB cannot wrap past the announced size.
  if (uint64_t{t.written_size} + piece.size() > t.expected_size) {
    CloseAndClearTransfer();
    return kStatusOverrun;
  }
  // The seek pushes the stream's buffer to the system: a piece is in the file, or its failure
  // known, before the PC is told it arrived.
  if (FileWrite(t.file, piece.data(), piece.size()) != piece.size() ||
      FileSeek(t.file, 0, SeekFrom::kCurrent) < 0) {
    CloseAndClearTransfer();
    return kStatusOverrun;
  }
  t.written_size += static_cast<uint32_t>(piece.size());
  if (t.written_size == t.expected_size) CloseAndClearTransfer();
  return kStatusSuccess;
}

int32_t WriteUploadPiece(const Request& request) {
  if (!Transfer().file) return kStatusNoUpload;
  return WriteTransferPiece(request.payload);
}

}  // namespace agent
