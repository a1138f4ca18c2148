/*
 * Keeps one function-local static transfer record, created on first use, and empties it either
 * directly or after closing its open file.
 */
#include "agent/content/transfer_state.h"

namespace agent {

TransferState& Transfer() {
  static TransferState state;
  return state;
}

void ClearTransfer() {
  TransferState& t = Transfer();
  t.file.reset();
  t.resume = 0;
  t.expected_size = 0;
  t.written_size = 0;
  t.category.clear();
  t.path.clear();
}

void CloseAndClearTransfer() {
  TransferState& t = Transfer();
  if (t.file) FileClose(t.file);
  ClearTransfer();
}

}  // namespace agent
