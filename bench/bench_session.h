// One sync session with a real DeviceAgent for the benchmarks: the agent started on a handset,
// the client connected and greeted; Close says goodbye and waits for the agent to end.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/sync_client.h"

namespace bench {

struct Session {
  std::unique_ptr<testsupport::AgentProcess> agent;
  pcsync::SyncClient client;

  // False, with the reason on standard error, when the agent did not start or did not answer.
  bool Open(const testsupport::TempHandset& handset) {
    std::string error;
    agent = testsupport::StartDeviceAgent(handset, &error);
    if (!agent) {
      std::fprintf(stderr, "cannot start DeviceAgent: %s\n", error.c_str());
      return false;
    }
    if (!client.Connect(handset.address()) || !client.Greet()) {
      std::fprintf(stderr, "no session: %s\n", client.error().c_str());
      return false;
    }
    return true;
  }

  void Close(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    client.Goodbye();
    if (agent) agent->WaitForExit(wait);
  }
};

}  // namespace bench
