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
#include "testsupport/temp_handset.h"

namespace {

// Runs a shell command and answers its standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::istringstream lines(Output("nm -D --defined-only '" + library + "'"));
  std::set<std::string> names;
  std::string address, kind, name;
  while (lines >> address >> kind >> name) names.insert(name);
  return names;
}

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
  EXPECT_EQ(DefinedDynamicSymbols(QRVCM_LIBRARY_PATH), expected);
}

TEST(SharedLibrary, TelephonyLibraryExportsItsFourEntryPoints) {
  std::string library = std::string(QRVCM_LIBRARY_PATH);
  library = library.substr(0, library.rfind("/qrvcm/")) + "/handset/orblib/liborblib.so";
  const std::set<std::string> expected = {"OrbCheckNoSVC", "OrbDOMESTICGetNetStatus",
                                          "OrbDOMESTICGetPROFILEURI", "OrbDOMESTICGetWIPIRequest"};
  EXPECT_EQ(DefinedDynamicSymbols(library), expected);
}

TEST(SharedLibrary, CProgramLinksItAndSeesItsHandsetFromTheStart) {
  testsupport::TempHandset handset;
  platform::SetHandsetRoot(handset.root());
  // Read at load, before the program's main(): the configured modem's settings.
  platform::WriteRegistryNumber(platform::RegistryRoot::kLocalMachine, "Software\\Norvel\\QRVCM",
                                "AutoFind", 0);
  platform::WriteRegistryNumber(platform::RegistryRoot::kLocalMachine, "Software\\Norvel\\QRVCM",
                                "Modem_BaudRate", 57600);
  handset::PhoneSettings phone;
  phone.no_service = true;
  std::string error;
  ASSERT_TRUE(handset::SavePhoneSettings(handset.root(), phone, &error)) << error;

  std::string out = Output("HANDSET_ROOT='" + handset.root() + "' HANDSET_QUIET=1 '" +
                           QRVCM_C_CLIENT_PATH + "'; echo exit $?");
  EXPECT_EQ(out, "state 0\nnosvc -4\nautofind 0\nbaud 57600\nexit 0\n");
}

}  // namespace
