// The sync session: the listener on port 5010, the wait for the PC and its greeting, the
// handshake reply, the receive thread and the one teardown, EndSync. State is process-global:
// one session per process.
//
// Threads: StartSync runs on the caller's thread (the GUI thread in DeviceAgent) and returns once
// the receive thread serves the PC. The receive thread runs the frame assembler, the dispatcher
// and every handler; they report that the session ends (SessionFlow) and the receive loop alone
// ends it. EndSync may also be called from the GUI thread's exit paths; it runs once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "agent/protocol/wire/session.h"

namespace agent {

using wire::kSyncPort;

struct SyncEndpoint {
  std::string address = "127.0.0.1";  // the handset's "all local addresses"
  uint16_t port = kSyncPort;
  int accept_wait_ms = 10000;    // for the PC to connect
  int greeting_wait_ms = 10000;  // for the greeting, counted from the accepted connection
  int idle_timeout_ms = 5000;    // silence that ends the session
  int receive_pause_ms = 10;     // the handset's pacing before each receive wait
};

// The endpoint of this process's handset ([sync] listen_address, receive_pause_ms).
SyncEndpoint HandsetSyncEndpoint();

// Listens, waits for the PC and its greeting, answers the handshake and starts the receive
// thread. Returns 0 when the session is being served; on any failure it calls EndSync (which
// ends the process) and returns the negative code only when the end-of-process hook returns:
// -3 no socket, -5 bind failed, -6 listen failed, -7 no PC in time, -8 no greeting in time.
int StartSync(const SyncEndpoint& endpoint);
int StartSync();  // on HandsetSyncEndpoint()

// Ends the session: stops the receive thread (unless it is the caller, letting a running
// command finish), closes the connection and any open transfer file, frees the buffers and ends
// the process with exit code 0 through the end-of-process hook. Runs once; a second caller on
// the receive thread returns at once so that the thread can unwind, any other second caller
// waits until the teardown is done and returns. Callers treat a return as "the session is over".
void EndSync();

// True once EndSync has begun.
bool SyncEnding();

// Flushes the standard streams and ends the process with _exit(exit_code), so that no static
// destructor runs under live threads.
[[noreturn]] void EndProcess(int exit_code);

// How the process ends after EndSync: EndProcess unless a hook is set. DeviceAgent's hook also
// withdraws its windows; tests install one that returns.
using ProcessEndHook = void (*)(int exit_code);
void SetProcessEndHook(ProcessEndHook hook);  // nullptr restores the default

// Where replies go. The default sends on the connected socket; the in-process dispatcher tests
// and the fuzzer capture them instead. Returns bytes sent, or a negative value on failure.
using ReplySendHook = long (*)(std::span<const uint8_t> frame);
void SetReplySendHook(ReplySendHook hook);  // nullptr restores the default

// Makes the session state fresh for running the dispatcher in process (tests, fuzzer): no
// connection, buffers allocated, nothing pending, EndSync armed again.
void ResetSyncSessionForTesting();

}  // namespace agent
