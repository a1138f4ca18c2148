// The handset's pace: a factor by which programs of the handset shorten (or lengthen) their long
// waits and timers, so that a test or a demonstration does not sit through a 30-second timer.
// The handset runs at 1 (real time) unless HANDSET_TIME_SCALE gives a factor (for example 0.01:
// 30000 ms pass in 300 ms), read on first use; a test may set it for its own process. Code keeps
// its real durations and asks for them scaled where it waits. Any thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// The factor now: HANDSET_TIME_SCALE (a positive decimal number), else 1.
double TimeScale();

// Sets the factor for this process (tests). A factor that is not positive means 1.
void SetTimeScale(double scale);

// `ms` at the handset's pace, rounded, and never 0 for a wait that was not 0.
uint32_t ScaledMilliseconds(uint32_t ms);

// Sleeps the calling thread for `ms` at the handset's pace.
void SleepScaled(uint32_t ms);

}  // namespace platform
