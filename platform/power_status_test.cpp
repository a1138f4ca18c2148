/*
 * Tests power.ini through its reader and writer: the defaults when it was never written, a value
 * written in one process read by a forked child, how single lines are parsed or rejected, and
 * kNotFound from both calls without a handset root.
 */
#include "platform/power_status.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {

class PowerStatusTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHandsetRoot(handset_.root()); }
  // Clearing the root after each test keeps a root that points at this fixture's temporary handset
  // from reaching later tests.
  void TearDown() override { SetHandsetRoot(""); }
  void WriteFile(const std::string& text) {
    // The truncating write replaces the whole file, so each case stands alone.
    std::ofstream(PowerStatusFile(), std::ios::binary | std::ios::trunc) << text;
  }
  testsupport::TempHandset handset_;
};

TEST_F(PowerStatusTest, AHandsetThatNeverSetItIsFull) {
  // {0, 0} differs from both defaults, so the expectations show the reader filled them in.
  PowerStatus status{0, 0};
  ASSERT_EQ(ReadPowerStatus(&status), Result::kOk);
  EXPECT_EQ(status.battery_flag, kBatteryFlagHigh);
  EXPECT_EQ(status.life_percent, 100);
}

TEST_F(PowerStatusTest, WhatIsWrittenIsReadBackByAnotherProcess) {
  ASSERT_EQ(WritePowerStatus({kBatteryFlagCharging | kBatteryFlagLow, 17}), Result::kOk);
  pid_t child = fork();
  if (child == 0) {
    PowerStatus status;
    bool same = ReadPowerStatus(&status) == Result::kOk &&
                status.battery_flag == (kBatteryFlagCharging | kBatteryFlagLow) &&
                status.life_percent == 17;
    // The child reads the file afresh and reports a match only through its exit code. _exit skips
    // the handlers it inherited from the test process.
    _exit(same ? 0 : 1);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
}

TEST_F(PowerStatusTest, FileRules) {
  struct Case {
    const char* text;
    Result result;
    uint8_t flag;
    uint8_t percent;
  } cases[] = {
      {"[power]\nbattery_flag = 8\nlife_percent = 255\n", Result::kOk, 8, 255},
      {"[power]\nlife_percent = 0 ; empty\n", Result::kOk, kBatteryFlagHigh, 0},
      {"[power]\nsomething_else = 3\n", Result::kOk, kBatteryFlagHigh, 100},
      {"[power]\nlife_percent = 101\n", Result::kInvalid, 0, 0},
      {"[power]\nbattery_flag = 256\n", Result::kInvalid, 0, 0},
      {"[power]\nbattery_flag = high\n", Result::kInvalid, 0, 0},
  };
  // The second case shows a trailing ';' comment is stripped and a missing battery_flag keeps its
  // default; the third shows an unknown key is ignored. 101 and 256 are out of range, and "high"
  // is not a number.
  for (const Case& c : cases) {
    WriteFile(c.text);
    PowerStatus status{0, 0};
    std::string error;
    EXPECT_EQ(ReadPowerStatus(&status, &error), c.result) << c.text;
    if (c.result == Result::kOk) {
      EXPECT_EQ(status.battery_flag, c.flag) << c.text;
      EXPECT_EQ(status.life_percent, c.percent) << c.text;
    } else {
      EXPECT_NE(error.find("power.ini"), std::string::npos) << error;
    }
  }
}

TEST(PowerStatus, NoHandsetNoStatus) {
  SetHandsetRoot("");
  PowerStatus status;
  EXPECT_EQ(ReadPowerStatus(&status), Result::kNotFound);
  EXPECT_EQ(WritePowerStatus(status), Result::kNotFound);
}

}  // namespace
}  // namespace platform
