// Runs the real handsetctl binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/temp_folder.h"
#include "testsupport/run_command.h"

namespace handsetctl {
namespace {
namespace fs = std::filesystem;

using Outcome = testsupport::CommandOutcome;

// args is taken by value so the path macro can be put in front of the arguments without touching
// the caller's vector. env is handed to RunCommand as a string, not as a map.
Outcome Handsetctl(std::vector<std::string> args, const std::string& env = "") {
  args.insert(args.begin(), HANDSET_HANDSETCTL_PATH);
  return testsupport::RunCommand(args, env);
}

// Each test gets its own temporary folder; dir_ exists only after an "init" run creates it.
class HandsetctlTest : public ::testing::Test {
 protected:
  testsupport::TempFolder folder_{"handsetctl-e2e"};
  const std::string base_ = folder_.path();
  const std::string dir_ = base_ + "/handset";
};

TEST_F(HandsetctlTest, InitThenRegistryValuesEndToEnd) {
  Outcome init = Handsetctl({"init", dir_});
  ASSERT_EQ(init.exit_code, 0) << init.output;
  // The arguments are valid, so a second init on an existing handset exits 1 (the command failed),
  // not 2.
  EXPECT_EQ(Handsetctl({"init", dir_}).exit_code, 1);

  Outcome min =
      Handsetctl({"--handset", dir_, "reg", "get", "HKEY_LOCAL_MACHINE\\HARDWARE", "MIN"});
  EXPECT_EQ(min.exit_code, 0) << min.output;
  EXPECT_EQ(min.output, "01012345678\n");

  const std::string battery_key = "HKLM\\System\\State\\Hardware\\MITs";
  Outcome set = Handsetctl(
      {"--handset", dir_, "reg", "set", battery_key, "BatteryStatus", "--dword", "0x12"});
  ASSERT_EQ(set.exit_code, 0) << set.output;
  // 0x12 is stored as 18 and printed in decimal. The lowercase "batterystatus" still finds
  // BatteryStatus, so value names match regardless of case.
  EXPECT_EQ(Handsetctl({"--handset", dir_, "reg", "get", battery_key, "batterystatus"}).output,
            "18\n");

  // HANDSET_ROOT names the handset when --handset does not.
  const std::string env = "HANDSET_ROOT=" + testsupport::ShellQuote(dir_);
  Outcome text =
      Handsetctl({"reg", "set", "HKCU\\Software\\Test", "Note", "--text", "내 \"음악\""}, env);
  ASSERT_EQ(text.exit_code, 0) << text.output;
  EXPECT_EQ(Handsetctl({"reg", "get", "HKCU\\Software\\Test", "Note"}, env).output,
            "내 \"음악\"\n");

  // "NOTE" deletes the value written as "Note", another case-insensitive match.
  Outcome del = Handsetctl({"--handset", dir_, "reg", "delete", "HKCU\\Software\\Test", "NOTE"});
  EXPECT_EQ(del.exit_code, 0) << del.output;
  Outcome gone = Handsetctl({"--handset", dir_, "reg", "get", "HKCU\\Software\\Test", "Note"});
  // Reading a deleted value exits 1, and the message names the registry file that was searched.
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_NE(gone.output.find(dir_ + "/registry.reg"), std::string::npos) << gone.output;
  // Deleting a value that is already gone is also a failure, not a silent success.
  EXPECT_EQ(
      Handsetctl({"--handset", dir_, "reg", "delete", "HKCU\\Software\\Test", "Note"}).exit_code,
      1);

  Outcome summary = Handsetctl({"--handset", dir_, "summary"});
  EXPECT_EQ(summary.exit_code, 0) << summary.output;
  // "= 18" is the dword set earlier, shown in decimal; the sizes match the 1 << 30 and 8 << 30
  // bytes that init writes.
  for (const char* part : {"HX-710", "480 x 800", "CP949", "1.0 GiB", "8.0 GiB", "BatteryStatus",
                           "= 18", "\"01012345678\"", "TavioLocalPath"}) {
    EXPECT_NE(summary.output.find(part), std::string::npos) << part << " in\n" << summary.output;
  }
}

TEST_F(HandsetctlTest, BadUseFailsWithAClearMessage) {
  struct Case {
    const char* defect;
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  };
  ASSERT_EQ(Handsetctl({"init", dir_}).exit_code, 0);
  const std::string missing = base_ + "/nowhere";
  // Exit codes follow the footer in main: 3 when the handset is missing or malformed, 2 for bad
  // usage.
  const Case cases[] = {
      {"NoHandsetFolder", {"--handset", missing, "summary"}, 3, missing + ": no such handset"},
      {"NoRoot", {"reg", "get", "HARDWARE", "MIN"}, 2, "is not a registry key"},
      {"NotADword",
       {"--handset", dir_, "reg", "set", "HKLM\\X", "V", "--dword", "12x"},
       2,
       "--dword wants a number"},
      {"DwordOutOfRange",
       {"--handset", dir_, "reg", "set", "HKLM\\X", "V", "--dword", "4294967296"},
       2,
       "--dword wants a number"},
      {"NeitherTextNorDword",
       {"--handset", dir_, "reg", "set", "HKLM\\X", "V"},
       2,
       "--text T or --dword N"},
      {"NoCommand", {}, 2, ""},
  };
  for (const Case& c : cases) {
    // "HANDSET_ROOT=" clears the variable, so a handset named in the test's own environment cannot
    // leak into these runs. NoRoot still expects 2 with the key message, even though no handset is
    // named.
    Outcome run = Handsetctl(c.args, "HANDSET_ROOT=");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.defect << ": " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.defect << ": " << run.output;
  }

  // A non-numeric value added to an existing section turns a loaded handset into exit 3, and the
  // message names both the file and the key.
  std::ofstream(dir_ + "/device.ini", std::ios::app) << "[sync]\nreceive_pause_ms = slow\n";
  Outcome bad = Handsetctl({"--handset", dir_, "summary"});
  EXPECT_EQ(bad.exit_code, 3);
  EXPECT_NE(bad.output.find("device.ini"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("receive_pause_ms"), std::string::npos) << bad.output;
}

// Without a display, view says so and ends rather than waiting on a window nobody sees.
TEST_F(HandsetctlTest, ViewWithoutADisplayFails) {
  ASSERT_EQ(Handsetctl({"init", dir_}).exit_code, 0);
  // Here the env string is a command prefix that unsets every display variable, so view has no
  // display to open.
  Outcome run = Handsetctl({"--handset", dir_, "view"},
                           "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
}

// Each level of the command tree, from the top down to "reg set", prints Usage and exits 0.
TEST_F(HandsetctlTest, EveryCommandHasHelp) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"init", "--help"},
                                             {"reg", "--help"},
                                             {"reg", "set", "--help"},
                                             {"summary", "--help"}}) {
    Outcome run = Handsetctl(args);
    EXPECT_EQ(run.exit_code, 0) << args.front() << ": " << run.output;
    EXPECT_NE(run.output.find("Usage"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace handsetctl
