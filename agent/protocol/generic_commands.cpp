#include "agent/protocol/generic_commands.h"

#include "agent/protocol/transfer_state.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"

namespace agent {

int32_t AnswerSuccess(const Request&) { return kStatusSuccess; }

int32_t AnswerUnsupported(const Request&) { return kStatusFailure; }

int32_t StartPlaylistUpload(const Request& request) {
  if (request.payload.size() < 4) return kStatusFailure;
  CloseAndClearTransfer();
  Transfer().expectedSize = wire::ReadU32(request.payload, 0);
  return kStatusSuccess;
}

int32_t TestFlag(const Request& request) {
  if (request.payload.empty()) return kStatusFailure;
  return request.payload[0] != 0 ? kStatusSuccess : kStatusFailure;
}

}  // namespace agent
