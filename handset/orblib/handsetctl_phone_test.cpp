// `handsetctl phone` and `handsetctl power` change what a running process gets at its next call.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "handset/orblib/include/orblib.h"
#include "platform/handset_root.h"
#include "platform/power_status.h"
#include "testsupport/temp_handset.h"

namespace {

// The command runs through the shell. The paths are single-quoted, but `arguments` is left
// unquoted so the shell splits it into words. All output is discarded. The result is the exit
// code, or -1 when the child did not exit normally, for example when a signal ended it.
int RunHandsetctl(const testsupport::TempHandset& handset, const std::string& arguments) {
  std::string command = std::string("HANDSET_QUIET=1 '") + HANDSET_HANDSETCTL_PATH +
                        "' --handset '" + handset.root() + "' " + arguments + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Handsetctl : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped rather than failed when the tool is missing.
    if (access(HANDSET_HANDSETCTL_PATH, X_OK) != 0) GTEST_SKIP() << "handsetctl is not built";
    // This process's library calls now read the same phone.ini that the child handsetctl writes.
    platform::SetHandsetRoot(handset_.root());
  }
  testsupport::TempHandset handset_;
};

TEST_F(Handsetctl, PhoneChangesTheTelephonyAnswersOfARunningProcess) {
  // OrbCheckNoSVC only ever writes 1, so the variable must start at 0 for a 0 to mean service.
  uint32_t no_service = 0;
  OrbCheckNoSVC(&no_service);
  EXPECT_EQ(no_service, 0u);
  ASSERT_EQ(RunHandsetctl(handset_, "phone set no-service 1"), 0);
  OrbCheckNoSVC(&no_service);
  EXPECT_EQ(no_service, 1u);

  uint8_t record[ORB_WIPI_RECORD_BYTES] = {};
  EXPECT_NE(OrbDOMESTICGetWIPIRequest(record), 0);
  ASSERT_EQ(RunHandsetctl(handset_, "phone set wipi_min 01012345678"), 0);
  EXPECT_EQ(OrbDOMESTICGetWIPIRequest(record), 0);
  // Length byte of the MIN: "01012345678" has 11 characters, which is within the 25-byte limit.
  EXPECT_EQ(record[ORB_WIPI_MIN_LENGTH], 11);
  ASSERT_EQ(RunHandsetctl(handset_, "phone set wipi_fail 1"), 0);
  // wipi_fail makes the request fail even though a MIN is still set.
  EXPECT_NE(OrbDOMESTICGetWIPIRequest(record), 0);

  ASSERT_EQ(RunHandsetctl(handset_, "phone unset no_service"), 0);
  // Reset is needed because with service present the call leaves the value as it was (1).
  no_service = 0;
  OrbCheckNoSVC(&no_service);
  EXPECT_EQ(no_service, 0u);

  // Exit code 2 for a value outside -128 to 127 and for a key that is not a phone setting.
  EXPECT_EQ(RunHandsetctl(handset_, "phone set net_status 128"), 2);
  EXPECT_EQ(RunHandsetctl(handset_, "phone set volume 3"), 2);
}

TEST_F(Handsetctl, PowerChangesTheStatusARunningProcessReads) {
  ASSERT_EQ(RunHandsetctl(handset_, "power set --battery-flag 2 --life-percent 12"), 0);
  platform::PowerStatus status;
  ASSERT_EQ(platform::ReadPowerStatus(&status), platform::Result::kOk);
  EXPECT_EQ(status.battery_flag, 2);
  EXPECT_EQ(status.life_percent, 12);
  ASSERT_EQ(RunHandsetctl(handset_, "power set --life-percent 255"), 0);
  ASSERT_EQ(platform::ReadPowerStatus(&status), platform::Result::kOk);
  // A power set changes only the options it is given.
  EXPECT_EQ(status.battery_flag, 2) << "what is not given stays";
  EXPECT_EQ(status.life_percent, 255);
  // 255 was accepted above but 101 is refused with exit code 2.
  EXPECT_EQ(RunHandsetctl(handset_, "power set --life-percent 101"), 2);
}

}  // namespace
