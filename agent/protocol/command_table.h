// The dispatch table: one entry per command code, saying how its reply is built and which
// handler runs. The dispatcher (dispatcher.cpp) owns the reply rules; an entry only names the
// kind of reply. Adding a command is one line in command_table.cpp with one of the makers
// below; its handler is declared in the header of the module that implements it. The table is
// the one place where the protocol reaches the content services: the handlers, and the
// transfer that a corrupted frame or the session's end abandons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "agent/protocol/command_handler.h"

namespace agent {

enum class ReplyKind : uint8_t {
  kStatus,      // header-only reply carrying the handler's status
  kRecord,      // fixed-size record of record_size bytes at reply offset 8
  kLongResult,  // whole result kept for read-back with 0x701; first piece in the reply
  kSizeQuery,   // 4-byte signed size; status -12 for an empty text
  kReadBack,    // 0x701: a piece of the pending long result
  kDisconnect,  // 0x17F: no reply, the session ends
};

// What the handler sees of the request.
enum class RequestView : uint8_t {
  kPayload,     // Request::payload only (Request::frame is empty)
  kWholeFrame,  // Request::frame from offset 0 and Request::payload
};

struct CommandEntry {
  uint16_t code = 0;
  ReplyKind kind = ReplyKind::kStatus;
  RequestView view = RequestView::kPayload;
  // Payload bytes the command reads; a shorter request gets -2 and runs nothing.
  uint16_t min_payload = 0;
  // kRecord: the record's size in bytes.
  uint16_t record_size = 0;
  // kLongResult: a failure is reported as -2 whatever the handler returned.
  bool failure_always_generic = false;
  // Exactly one of these is set, matching `kind` (none for kReadBack and kDisconnect).
  StatusHandler status_handler = nullptr;
  RecordHandler record_handler = nullptr;
  LongResultHandler long_result_handler = nullptr;
  SizeHandler size_handler = nullptr;
};

// Makers for one-line table entries.
constexpr CommandEntry StatusCommand(uint16_t code, StatusHandler handler, size_t min_payload = 0,
                                     RequestView view = RequestView::kPayload) {
  CommandEntry e;
  e.code = code;
  e.kind = ReplyKind::kStatus;
  e.view = view;
  e.min_payload = static_cast<uint16_t>(min_payload);
  e.status_handler = handler;
  return e;
}

constexpr CommandEntry RecordCommand(uint16_t code, size_t record_size, RecordHandler handler,
                                     size_t min_payload = 0) {
  CommandEntry e;
  e.code = code;
  e.kind = ReplyKind::kRecord;
  e.min_payload = static_cast<uint16_t>(min_payload);
  e.record_size = static_cast<uint16_t>(record_size);
  e.record_handler = handler;
  return e;
}

enum class LongResultFailure : uint8_t { kHandlerStatus, kAlwaysGeneric };

constexpr CommandEntry LongResultCommand(
    uint16_t code, LongResultHandler handler, size_t min_payload = 0,
    LongResultFailure failure = LongResultFailure::kHandlerStatus) {
  CommandEntry e;
  e.code = code;
  e.kind = ReplyKind::kLongResult;
  e.min_payload = static_cast<uint16_t>(min_payload);
  e.failure_always_generic = failure == LongResultFailure::kAlwaysGeneric;
  e.long_result_handler = handler;
  return e;
}

constexpr CommandEntry SizeQueryCommand(uint16_t code, SizeHandler handler) {
  CommandEntry e;
  e.code = code;
  e.kind = ReplyKind::kSizeQuery;
  e.size_handler = handler;
  return e;
}

// The entry for `code`, or nullptr for an unknown command.
const CommandEntry* FindCommand(uint16_t code);

// The whole table (tests, documentation checks).
std::span<const CommandEntry> CommandTable();

// Closes the open transfer file, if any, and forgets the transfer: a corrupted frame aborts an
// upload in progress, and the session's end closes what is open.
void AbandonTransfer();

}  // namespace agent
