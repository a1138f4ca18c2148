// Runs a sequence of verified requests through the dispatcher against a temp handset. Input: a
// run of records, each  command u16 | status u16 | payload length u16 | payload  (little-endian;
// a short last payload is taken as it is). The checksum is made here so that every record
// reaches its command's handler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "agent/protocol/dispatcher.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "fuzz/agent_input.h"

namespace {

constexpr size_t kRecordHeader = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::AgentInput input_scope;
  std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> frame;
  while (input.size() >= kRecordHeader) {
    const uint16_t command = wire::ReadU16(input, 0);
    const uint16_t status = wire::ReadU16(input, 2);
    size_t length = wire::ReadU16(input, 4);
    input = input.subspan(kRecordHeader);
    if (length > input.size()) length = input.size();
    if (length > wire::kMaxFramePayload) length = wire::kMaxFramePayload;
    frame.assign(wire::kFrameHeaderSize + length + wire::kFrameChecksumSize, 0);
    wire::BuildFrameHeader(frame, command, static_cast<uint32_t>(length),
                           static_cast<int16_t>(status));
    std::copy_n(input.begin(), length, frame.begin() + wire::kFrameHeaderSize);
    wire::AppendChecksum(frame, wire::kFrameHeaderSize + length);
    input = input.subspan(length);
    if (agent::DispatchFrame(frame) == agent::SessionFlow::kEnd) break;
  }
  return 0;
}
