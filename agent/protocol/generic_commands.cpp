/*
 * Handlers that answer from the request alone: fixed statuses, or a test of the payload's first
 * byte.
 */
#include "agent/protocol/generic_commands.h"


namespace agent {

int32_t AnswerSuccess(const Request&) { return kStatusSuccess; }

int32_t AnswerUnsupported(const Request&) { return kStatusFailure; }

int32_t TestFlag(const Request& request) {
  // An empty payload fails.
  if (request.payload.empty()) return kStatusFailure;
  return request.payload[0] != 0 ? kStatusSuccess : kStatusFailure;
}

}  // namespace agent
