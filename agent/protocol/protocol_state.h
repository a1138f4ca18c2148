// The session's protocol state: the sockets, the receive and reply buffers, the pending long
// result and the receive thread. One instance per process. After StartSync only the receive
// thread touches it, except EndSync, which first stops that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

#include "agent/protocol/command_handler.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/socket.h"

namespace agent {

struct ProtocolState {
  platform::Socket listener;
  platform::Socket connection;
  int32_t receive_capacity = static_cast<int32_t>(wire::kFrameCapacity);
  int32_t reply_capacity = static_cast<int32_t>(wire::kFrameCapacity);
  std::unique_ptr<uint8_t[]> receive_buffer;  // capacity + slack
  int32_t fill = 0;                           // bytes of the current request received so far
  std::unique_ptr<uint8_t[]> reply_buffer;    // capacity + slack
  LongResult pending;                         // data is null when nothing is pending
  std::thread receive_thread;
  std::atomic<bool> stop{false};
};

ProtocolState& Protocol();

// Allocates both frame buffers at their capacities (plus slack); false when memory is short.
bool AllocateFrameBuffers();
void FreeFrameBuffers();

// The reply buffer at its capacity (without the slack). REQUIRES: buffers allocated.
std::span<uint8_t> ReplyBuffer();

}  // namespace agent
