/*
 * Checks ScaledMilliseconds over a table of factors and waits, covering rounding, the floor of 1,
 * the cap, and factors of 0 or below falling back to 1.
 */
#include "platform/time_scale.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TimeScale, ScalesWaitsAndKeepsThemAboveZero) {
  struct Case {
    double scale;
    uint32_t ms;
    uint32_t scaled;
  } cases[] = {
      {1, 30000, 30000}, {0.01, 30000, 300},
      {0.01, 1000, 10},  {0.01, 20, 1},
      {0.001, 1, 1},     {0.01, 0, 0},
      {2, 500, 1000},    {0, 500, 500},
      {-3, 500, 500},    {1e12, 30000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SetTimeScale(c.scale);
    EXPECT_EQ(ScaledMilliseconds(c.ms), c.scaled) << c.scale << " x " << c.ms;
  }
  // Restores real time so later tests in the process run unscaled.
  SetTimeScale(1);
  EXPECT_EQ(TimeScale(), 1.0);
}

}  // namespace
}  // namespace platform
