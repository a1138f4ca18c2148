// The WLAN radio through the handset's own libraries in \Windows, loaded by path at each call.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"
#include "testsupport/run_command.h"

namespace runocm {
namespace {

class WlanPower : public PortalTest {
 protected:
  void SetUp() override { LoadOnHandset(); }

  // Host path of a file in the emulated handset's \Windows folder, which lies under fs().
  std::string Installed(const char* name) const { return handset_->fs() + "/Windows/" + name; }

  // Replaces \windows\wlanctl.dll by a library without the WLAN entry points.
  void InstallLibraryWithoutEntryPoints() const {
    // The battery-gauge library loads at the WLAN path but lacks WNICStatus and WNICOnOff, so the
    // status lookup fails and reads as off (0), and switching returns 0.
    std::filesystem::copy_file(HANDSET_BATGAUGE_PATH, Installed("wlanctl.dll"),
                               std::filesystem::copy_options::overwrite_existing);
  }
};

// The radio starts off; switching returns what WNICOnOff returns, and a refused state 7 leaves the
// radio off.
TEST_F(WlanPower, OnAndOffThroughTheHandsetsLibrary) {
  ASSERT_TRUE(std::filesystem::exists(Installed("wlanctl.dll")));
  ASSERT_TRUE(std::filesystem::exists(Installed("batgauge.dll")));
  EXPECT_EQ(RUNOCheckWLanPower(), 0) << "off after power-up";
  EXPECT_EQ(RUNOSetWLanPowerOnOff(1), 1) << "the library's answer";
  EXPECT_EQ(RUNOCheckWLanPower(), 1);
  EXPECT_EQ(RUNOSetWLanPowerOnOff(0), 1);
  EXPECT_EQ(RUNOCheckWLanPower(), 0);
  EXPECT_EQ(RUNOSetWLanPowerOnOff(7), 0) << "a state the library refuses";
  EXPECT_EQ(RUNOCheckWLanPower(), 0);
}

// The radio state is shared with handsetctl run as another process: each side sees the other's
// switch.
TEST_F(WlanPower, AnotherProcessSeesTheSwitch) {
  EXPECT_EQ(RUNOSetWLanPowerOnOff(1), 1);
  testsupport::CommandOutcome shown =
      testsupport::RunCommand({HANDSET_HANDSETCTL_PATH, "--handset", handset_->root(), "wlan"});
  EXPECT_NE(shown.output.find("radio: on"), std::string::npos) << shown.output;
  testsupport::CommandOutcome switched = testsupport::RunCommand(
      {HANDSET_HANDSETCTL_PATH, "--handset", handset_->root(), "wlan", "off"});
  ASSERT_EQ(switched.exit_code, 0) << switched.output;
  EXPECT_EQ(RUNOCheckWLanPower(), 0);
}

TEST_F(WlanPower, MissingLibrariesAndEntryPoints) {
  // Without batgauge.dll the check cannot tell (2), but switching still works since it loads only
  // wlanctl.dll; so the radio reads on (1) once the gauge is back.
  std::filesystem::remove(Installed("batgauge.dll"));
  EXPECT_EQ(RUNOSetWLanPowerOnOff(1), 1) << "switching needs only the WLAN library";
  EXPECT_EQ(RUNOCheckWLanPower(), 2) << "without the battery-gauge library: unknown";

  std::filesystem::copy_file(HANDSET_BATGAUGE_PATH, Installed("batgauge.dll"));
  EXPECT_EQ(RUNOCheckWLanPower(), 1);
  InstallLibraryWithoutEntryPoints();
  EXPECT_EQ(RUNOCheckWLanPower(), 0) << "without WNICStatus: off";
  EXPECT_EQ(RUNOSetWLanPowerOnOff(1), 0) << "without WNICOnOff";

  // Without wlanctl.dll the check answers unknown and switching answers 0.
  std::filesystem::remove(Installed("wlanctl.dll"));
  EXPECT_EQ(RUNOCheckWLanPower(), 2);
  EXPECT_EQ(RUNOSetWLanPowerOnOff(1), 0);
}

TEST_F(WlanPower, AStateTheLibraryCannotReadIsUnknown) {
  // The handset's radio file holding neither word: WNICStatus answers 0.
  std::filesystem::create_directories(handset_->root() + "/run");
  // The state file sits under root()/run, outside the fs() tree that the handset's \Windows lives
  // in.
  std::FILE* file = std::fopen((handset_->root() + "/run/wlan-radio").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("broken", file);
  std::fclose(file);
  EXPECT_EQ(RUNOCheckWLanPower(), 2);
}

}  // namespace
}  // namespace runocm
