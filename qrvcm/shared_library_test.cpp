// libqrvcm.so as programs see it: exactly its 19 names in the dynamic symbol table, and a C
// program linked with it that runs on a handset, the library having been loaded before main().
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "handset/orblib/phone_settings.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "testsupport/exported_names.h"
#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {

// The set comparison fails on a missing name and on an extra one alike, so any export added or
// removed must change this list.
TEST(SharedLibrary, ExportsTheNineteenNamesAndNothingElse) {
  const std::set<std::string> expected = {"QrvCheckNoSVC",
                                          "QrvConnect",
                                          "QrvDisconnect",
                                          "QrvGetAntennaLevel",
                                          "QrvGetBatteryLevel",
                                          "QrvGetCurState",
                                          "QrvGetCurrentTime",
                                          "QrvGetLocation",
                                          "QrvGetMinNo",
                                          "QrvGetModemConfig",
                                          "QrvGetProxyInfo",
                                          "QrvGetStatistics",
                                          "QrvGetUserAgentHeader",
                                          "QrvIsOnline",
                                          "QrvIsPhoneActive",
                                          "QrvIsWlanConnection",
                                          "QrvSetInternetSettingInfo",
                                          "QrvSetModemConfig",
                                          "QrvSetProxyInfo"};
  EXPECT_EQ(testsupport::ExportedNames(QRVCM_LIBRARY_PATH), expected);
}

TEST(SharedLibrary, TelephonyLibraryExportsItsFourEntryPoints) {
  std::string library = std::string(QRVCM_LIBRARY_PATH);
  // Finds the telephony library beside this one by cutting the path at its last "/qrvcm/", so both
  // must be built in the same tree.
  library = library.substr(0, library.rfind("/qrvcm/")) + "/handset/orblib/liborblib.so";
  const std::set<std::string> expected = {"OrbCheckNoSVC", "OrbDOMESTICGetNetStatus",
                                          "OrbDOMESTICGetPROFILEURI", "OrbDOMESTICGetWIPIRequest"};
  EXPECT_EQ(testsupport::ExportedNames(library), expected);
}

// The settings are written before the program starts, so the lines it prints show what the library
// read when it was loaded.
TEST(SharedLibrary, CProgramLinksItAndSeesItsHandsetFromTheStart) {
  testsupport::TempHandset handset;
  // Points this process's registry writes at the temporary handset; the program gets the same root
  // through HANDSET_ROOT.
  platform::SetHandsetRoot(handset.root());
  // Read at load, before the program's main(): the configured modem's settings.
  platform::WriteRegistryNumber(platform::RegistryRoot::kLocalMachine, "Software\\Norvel\\QRVCM",
                                "AutoFind", 0);
  platform::WriteRegistryNumber(platform::RegistryRoot::kLocalMachine, "Software\\Norvel\\QRVCM",
                                "Modem_BaudRate", 57600);
  handset::PhoneSettings phone;
  // This no-service setting is what the program's "nosvc" line reports.
  phone.no_service = true;
  std::string error;
  ASSERT_TRUE(handset::SavePhoneSettings(handset.root(), phone, &error)) << error;

  // The environment prefix gives the program the handset's root; its whole output is compared, so
  // any extra line fails the test.
  const testsupport::CommandOutcome run = testsupport::RunCommand(
      {QRVCM_C_CLIENT_PATH}, "HANDSET_ROOT=" + testsupport::ShellQuote(handset.root()) + " HANDSET_QUIET=1");
  // "autofind 0" and "baud 57600" echo the two numbers written above.
  EXPECT_EQ(run.output, "state 0\nnosvc -4\nautofind 0\nbaud 57600\n");
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
