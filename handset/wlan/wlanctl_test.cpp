/*
 * Loads the WLAN library by its handset path and calls its entry points through looked-up
 * pointers, while handsetctl runs as a separate process on the same handset. The two share the
 * radio state only through the run file, so each check crosses processes in one direction or the
 * other. Other tests install and remove the libraries under a loaded copy and check each library's
 * exported names.
 */
#include "handset/wlan/wlanctl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/handset_root.h"
#include "platform/loadable_module.h"
#include "testsupport/exported_names.h"
#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {
namespace fs = std::filesystem;

using Outcome = testsupport::CommandOutcome;

// The handset's libraries as a program of the handset sees them: loaded by handset path.
class WlanLibraryTest : public ::testing::Test {
 protected:
  // The root is set before the device reload and the module load, because the handset path is
  // resolved under it.
  void SetUp() override {
    platform::SetHandsetRoot(handset_.root());
    platform::ReloadDevice();
    ASSERT_EQ(platform::LoadHandsetModule(u"\\windows\\wlanctl.dll", &module_),
              platform::Result::kOk)
        << "handsetctl init installs \\Windows\\wlanctl.dll";
    void* entry = nullptr;
    ASSERT_EQ(platform::FindModuleEntry(module_, "WNICStatus", &entry), platform::Result::kOk);
    status_ = reinterpret_cast<WNICStatusEntry>(entry);
    ASSERT_EQ(platform::FindModuleEntry(module_, "WNICOnOff", &entry), platform::Result::kOk);
    on_off_ = reinterpret_cast<WNICOnOffEntry>(entry);
  }
  void TearDown() override { platform::UnloadHandsetModule(module_); }

  // `words`: handsetctl's words after the handset, separated by blanks.
  Outcome Handsetctl(const std::string& words) {
    // The arguments are passed as a vector rather than through a shell. The words are split on
    // blanks, so no word can contain one.
    std::vector<std::string> args{HANDSET_HANDSETCTL_PATH, "--handset", handset_.root()};
    std::istringstream split(words);
    for (std::string word; split >> word;) args.push_back(word);
    return testsupport::RunCommand(args);
  }

  // The radio as the library reports it: 1 on, 0 off, -1 unknown.
  int Radio() {
    // The sentinel 7 tells whether a failing call wrote: left alone gives -1, changed gives -2.
    uint32_t on = 7;
    if (status_(&on) == 0) return on == 7 ? -1 : -2;
    return on != 0 ? 1 : 0;
  }

  testsupport::TempHandset handset_;
  HandsetModule* module_ = nullptr;
  WNICStatusEntry status_ = nullptr;
  WNICOnOffEntry on_off_ = nullptr;
};

TEST_F(WlanLibraryTest, ASwitchInOneProcessIsSeenInAnother) {
  // A new handset has no run file, which reads as off.
  EXPECT_EQ(Radio(), 0) << "a new handset's radio is off";

  Outcome on = Handsetctl("wlan on");
  ASSERT_EQ(on.exit_code, 0) << on.output;
  EXPECT_EQ(Radio(), 1);

  // A switch made through this process's loaded copy shows up in handsetctl's report.
  EXPECT_EQ(on_off_(0), 1);
  Outcome shown = Handsetctl("wlan");
  EXPECT_EQ(shown.exit_code, 0) << shown.output;
  EXPECT_NE(shown.output.find("radio: off"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("wlanctl.dll: installed"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("batgauge.dll: installed"), std::string::npos) << shown.output;

  EXPECT_EQ(on_off_(1), 1);
  EXPECT_NE(Handsetctl("wlan").output.find("radio: on"), std::string::npos);
}

TEST_F(WlanLibraryTest, RefusesWhatItCannotDo) {
  ASSERT_EQ(on_off_(1), 1);
  // 0x10001 has 1 in its low bits but is still refused, because only exactly 1 or 0 is accepted.
  for (int32_t state : {2, -1, 0x10001}) {
    EXPECT_EQ(on_off_(state), 0) << state;
    EXPECT_EQ(Radio(), 1) << "a refused request leaves the radio alone: " << state;
  }
  EXPECT_EQ(status_(nullptr), 0);

  // A state file that holds neither word: the state cannot be known, and the number is untouched.
  std::ofstream(handset_.root() + "/run/wlan-radio") << "maybe\n";
  EXPECT_EQ(Radio(), -1);
  EXPECT_NE(Handsetctl("wlan").output.find("radio: unknown"), std::string::npos);
  // Switching repairs it.
  EXPECT_EQ(on_off_(0), 1);
  EXPECT_EQ(Radio(), 0);
}

TEST_F(WlanLibraryTest, InstallAndRemoveWhileLoaded) {
  ASSERT_EQ(on_off_(1), 1);
  const std::string windows = handset_.fs() + "/Windows/";

  // --only batgauge removes that library alone.
  Outcome removed = Handsetctl("wlan remove --only batgauge");
  ASSERT_EQ(removed.exit_code, 0) << removed.output;
  EXPECT_FALSE(fs::exists(windows + "batgauge.dll"));
  EXPECT_TRUE(fs::exists(windows + "wlanctl.dll"));
  EXPECT_NE(Handsetctl("wlan").output.find("batgauge.dll: missing"), std::string::npos);

  ASSERT_EQ(Handsetctl("wlan remove").exit_code, 0);
  EXPECT_FALSE(fs::exists(windows + "wlanctl.dll"));
  // With wlanctl.dll removed, handsetctl refuses the switch with exit code 1.
  Outcome refused = Handsetctl("wlan off");
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  // This process still holds its copy, and the radio kept its state.
  EXPECT_EQ(Radio(), 1);

  Outcome installed = Handsetctl("wlan install");
  ASSERT_EQ(installed.exit_code, 0) << installed.output;
  EXPECT_TRUE(fs::exists(windows + "wlanctl.dll"));
  EXPECT_TRUE(fs::exists(windows + "batgauge.dll"));
  // Installing over a loaded library leaves the loaded copy intact.
  ASSERT_EQ(Handsetctl("wlan install").exit_code, 0);
  // The second install did not disturb the loaded copy's state.
  EXPECT_EQ(Radio(), 1);
  EXPECT_EQ(Handsetctl("wlan off").exit_code, 0);
  EXPECT_EQ(Radio(), 0);

  // An unknown --only name exits with 2.
  EXPECT_EQ(Handsetctl("wlan install --only nothing").exit_code, 2);
}

using testsupport::ExportedNames;

TEST(WlanLibraries, ExportExactlyTheirEntryPoints) {
  // The battery-gauge library exports no names at all.
  EXPECT_EQ(ExportedNames(HANDSET_WLANCTL_PATH), (std::set<std::string>{"WNICOnOff", "WNICStatus"}));
  EXPECT_EQ(ExportedNames(HANDSET_BATGAUGE_PATH), std::set<std::string>{});
}

}  // namespace
