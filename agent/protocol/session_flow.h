// What one step of serving the PC (a receive, a request, a reply) tells the session: go on, or
// end. The steps only report; the receive loop in sync_session.cpp alone ends the session.
#pragma once

#include <cstdint>

namespace agent {

enum class SessionFlow : uint8_t {
  kContinue,
  kEnd,  // the PC closed the connection, asked to disconnect, or a reply could not be sent
};

}  // namespace agent
