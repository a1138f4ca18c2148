// Collects one request frame at a time in the receive buffer and hands complete, checksum-correct
// frames to the dispatcher; answers bad frames itself. Receive thread only.
#pragma once

namespace agent {

// One receive on the connected socket, appended at the buffer's fill; called for each readable
// event. Ends the session when the PC closed the connection or sent a frame that can never fit.
void AssembleFrame();

// The same steps on bytes that have already arrived (tests and the fuzzer feed it directly).
// `received` must be the count just appended at the fill position of the receive buffer.
void AcceptReceivedBytes(long received);

}  // namespace agent
