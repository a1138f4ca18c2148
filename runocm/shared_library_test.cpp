// librunocm.so as programs see it: exactly its 24 names in the dynamic symbol table, a C program
// linked with it that runs on a handset, and one instance however often a process loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "handset/orblib/phone_settings.h"
#include "platform/handset_root.h"
#include "platform/window_directory.h"
#include "runocm/authorize.h"
#include "testsupport/exported_names.h"
#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {

// The dynamic symbol table must hold exactly these 24 names. The readelf -d output must show
// libqrvcm.so among the needed libraries in its bracketed form.
TEST(SharedLibrary, ExportsTheTwentyFourNamesAndNothingElse) {
  const std::set<std::string> expected = {
      "RUNOCheckNoSVC",     "RUNOCheckUserNum",       "RUNOCheckWLanPower",
      "RUNOConnectServer",  "RUNOConnectServer2",     "RUNODisconnectServer",
      "RUNOGetAntenaLevel", "RUNOGetBatteryLevel",    "RUNOGetBrowserVersion",
      "RUNOGetCookie",      "RUNOGetCurrentTime",     "RUNOGetLocation",
      "RUNOGetLoginInfo",   "RUNOGetMinNo",           "RUNOGetModemConfig",
      "RUNOGetStatistics",  "RUNOGetUserAgentString", "RUNOGetUserAgentStruct",
      "RUNOIsOnline",       "RUNOIsPhoneActive",      "RUNOSetAppKindNVersion",
      "RUNOSetModemConfig", "RUNOSetModemConfig2",    "RUNOSetWLanPowerOnOff"};
  EXPECT_EQ(testsupport::ExportedNames(RUNOCM_LIBRARY_PATH), expected);
  EXPECT_NE(testsupport::RunCommand({"readelf", "-d", RUNOCM_LIBRARY_PATH}).output.find("[libqrvcm.so]"),
            std::string::npos)
      << "linked against the carrier library by name";
}

// The handset's phone settings are saved with no_service set before the C client runs against that
// root. The client must print exactly these three lines and exit with 0; "-10" is kOffline.
TEST(SharedLibrary, CProgramLinksItAndRunsOnItsHandset) {
  testsupport::TempHandset handset;
  platform::SetHandsetRoot(handset.root());
  handset::PhoneSettings phone;
  phone.no_service = true;
  std::string error;
  ASSERT_TRUE(handset::SavePhoneSettings(handset.root(), phone, &error)) << error;

  const testsupport::CommandOutcome run = testsupport::RunCommand(
      {RUNOCM_C_CLIENT_PATH}, "HANDSET_ROOT=" + testsupport::ShellQuote(handset.root()) + " HANDSET_QUIET=1");
  EXPECT_EQ(run.output, "online -10\nnosvc 0\nwlan 0\n");
  EXPECT_EQ(run.exit_code, 0);
}

// Counts the hidden windows of the library's class that belong to this process; each loaded
// instance shows itself by one of these.
size_t HiddenWindowsOfThisProcess() {
  size_t count = 0;
  for (const platform::DirectoryWindow& window :
       platform::ListHandsetWindows(runocm::kHiddenWindowClass, nullptr)) {
    if (window.pid == getpid()) ++count;
  }
  return count;
}

// A symbolic link gives the same file a second path. dlopen still returns the handle of the object
// already loaded, so no second window appears.
TEST(SharedLibrary, LoadingTwiceInOneProcessGivesOneInstance) {
  testsupport::TempHandset handset;
  platform::SetHandsetRoot(handset.root());
  // A second name for the same file.
  std::string link = handset.root() + "/librunocm-again.so";
  std::filesystem::create_symlink(RUNOCM_LIBRARY_PATH, link);

  void* first = dlopen(RUNOCM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(first, nullptr) << dlerror();
  EXPECT_EQ(HiddenWindowsOfThisProcess(), 1u);
  void* second = dlopen(link.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(second, nullptr) << dlerror();
  EXPECT_EQ(second, first);
  EXPECT_EQ(HiddenWindowsOfThisProcess(), 1u) << "the second load made nothing";

  // The instance keeps what one caller set for the other.
  using SetText = int32_t (*)(const char16_t*);
  // Both handles resolve the export to one address, so a value set through either handle reaches
  // the same instance.
  auto set = reinterpret_cast<SetText>(dlsym(first, "RUNOSetAppKindNVersion"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set(u"game 1.0"), 0);
  EXPECT_EQ(reinterpret_cast<SetText>(dlsym(second, "RUNOSetAppKindNVersion")), set);

  // It lives until the last load is released, and goes with it.
  dlclose(second);
  EXPECT_EQ(HiddenWindowsOfThisProcess(), 1u);
  dlclose(first);
  EXPECT_EQ(HiddenWindowsOfThisProcess(), 0u);
}

}  // namespace
