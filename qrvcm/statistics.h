// How the dial-up link's counters are reported by QrvGetStatistics.
#pragma once

#include <cstdint>

namespace qrvcm {

// first, second := frames sent, bytes received; when that would not put the larger first
// (unsigned), bytes received and bytes sent instead.
void OrderCounters(uint32_t frames_sent, uint32_t bytes_received, uint32_t bytes_sent,
                   uint32_t* first, uint32_t* second);

}  // namespace qrvcm
