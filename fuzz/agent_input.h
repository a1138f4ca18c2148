// For targets that run the agent's request path in process (the frame assembler, the
// dispatcher): one sandbox per process with the replies dropped. An AgentInput spans one input:
// it starts a fresh session, and at its end the session is reset (the transfer abandoned) and the
// jail checked. Every 500th input gets a fresh handset, so that uploaded files don't pile up on
// disk. Fuzzer thread only.
#pragma once

#include <cstdint>
#include <span>

#include "agent/protocol/sync_session.h"
#include "fuzz/fuzz_sandbox.h"

namespace fuzz {

class AgentInput {
 public:
  AgentInput() : sandbox_(TheSandbox()) {
    static int inputs = 0;
    if (++inputs % kInputsPerHandset == 0) sandbox_.RenewHandset();
    agent::ResetSyncSessionForTesting();
  }
  ~AgentInput() {
    agent::ResetSyncSessionForTesting();
    sandbox_.CheckJail();
  }
  AgentInput(const AgentInput&) = delete;
  AgentInput& operator=(const AgentInput&) = delete;

 private:
  static constexpr int kInputsPerHandset = 500;

  static long DropReply(std::span<const uint8_t> frame) { return static_cast<long>(frame.size()); }

  static Sandbox& TheSandbox() {
    static Sandbox* sandbox = [] {
      agent::SetReplySendHook(DropReply);
      return new Sandbox();
    }();
    return *sandbox;
  }

  Sandbox& sandbox_;
};

}  // namespace fuzz
