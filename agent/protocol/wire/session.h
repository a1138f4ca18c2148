// What a sync session begins with: the agent's port and its answer to the PC's greeting.
#pragma once

#include <cstdint>
#include <string_view>

namespace wire {

inline constexpr uint16_t kSyncPort = 5010;
// The agent's answer to any greeting, its terminating zero byte included (26 bytes).
inline constexpr std::string_view kHandshakeReply{"*QRV*DEVICEAGENT:ON:0318P\0", 26};

}  // namespace wire
