// Collects one request frame at a time in the receive buffer and hands complete, checksum-correct
// frames to the dispatcher; answers bad frames itself. Receive thread only.
#pragma once

#include "agent/protocol/session_flow.h"

namespace agent {

// One receive on the connected socket, appended at the buffer's fill, then AssembleReceived;
// called for each readable event.
SessionFlow ReceiveOnce();

// The assembling steps on bytes that have already arrived (tests and the fuzzer feed it
// directly). `received` must be the count just appended at the fill position of the receive
// buffer, or what a failed receive returned. kEnd when the PC closed the connection, sent a
// frame that can never fit, asked to disconnect, or a reply could not be sent.
SessionFlow AssembleReceived(long received);

}  // namespace agent
