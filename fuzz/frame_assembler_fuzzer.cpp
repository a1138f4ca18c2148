// Feeds an arbitrary byte stream to the frame assembler in arbitrary segment sizes, as the
// receive loop would after each receive. Input:  seed u8 | stream.  The seed drives the segment
// sizes (1 to 4096 bytes, never more than the free space of the receive buffer). Complete frames
// are dispatched for real against a temp handset.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "agent/protocol/frame_assembler.h"
#include "agent/protocol/protocol_state.h"
#include "fuzz/agent_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::AgentInput input_scope;
  uint32_t state = data[0] * 2654435761u + 1;
  std::span<const uint8_t> stream(data + 1, size - 1);
  agent::ProtocolState& s = agent::Protocol();
  while (!stream.empty()) {
    state = state * 1103515245u + 12345u;
    const size_t wanted = 1 + (state >> 8) % ((state & 0x80) != 0 ? 16 : 4096);
    const size_t free_space = static_cast<size_t>(s.receive_capacity - s.fill);
    const size_t n = std::min({wanted, free_space, stream.size()});
    if (n == 0) __builtin_trap();  // the assembler left a full buffer undrained
    std::memcpy(s.receive_buffer.get() + s.fill, stream.data(), n);
    stream = stream.subspan(n);
    const agent::SessionFlow flow = agent::AssembleReceived(static_cast<long>(n));
    if (s.fill < 0 || s.fill >= s.receive_capacity) __builtin_trap();
    if (flow == agent::SessionFlow::kEnd) break;
  }
  return 0;
}
