/*
 * Tests InitHandset by building a handset in a fresh temporary folder and reading it back three
 * ways: through LoadDeviceProfile, through the files it leaves on disk, and through the registry.
 * Registry reads only see the new handset after SetHandsetRoot points the platform at dir_, so
 * each test that reads the registry calls it first. Each test sets a few HandsetSetup fields and
 * checks that they reach the profile, the folders or the registry. The last tests also cover
 * SampleDeviceIni, whose commented-out [modem] lines must equal the modem defaults, and
 * InstallWlanLibraries, which can be called again on its own.
 */
#include "tools/handsetctl/handset_init.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/temp_folder.h"
#include "handset/modem/modem_settings.h"
#include "platform/device_profile.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "testsupport/temp_handset.h"

namespace handsetctl {
namespace {
namespace fs = std::filesystem;
using platform::RegistryRoot;

// folder_ is declared first, so it is built before base_ and dir_ read its path. dir_ is only a
// path here; InitHandset is what creates it.
class InitHandsetTest : public ::testing::Test {
 protected:
  testsupport::TempFolder folder_{"handsetctl-init"};
  const std::string base_ = folder_.path();
  const std::string dir_ = base_ + "/handset";
};

TEST_F(InitHandsetTest, CreatesAHandsetThatLoads) {
  // A one-line shell script stands in for the message program, so the executable checks further
  // down have a real file to look at.
  std::string fake_program = base_ + "/MsgBox";
  std::ofstream(fake_program) << "#!/bin/sh\n";
  HandsetSetup setup;
  setup.message_program = fake_program;
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(InitHandset(dir_, setup, &error, &notes)) << error;
  // With a plain setup InitHandset reports nothing; the LW-B320 test below expects a note that
  // names its model.
  EXPECT_TRUE(notes.empty());

  platform::DeviceProfile profile;
  ASSERT_TRUE(platform::LoadDeviceProfile(dir_, &profile, &error)) << error;
  EXPECT_NE(profile.oem_info.find("HX-710"), std::string::npos);
  // 1 << 30 is 1073741824 bytes and 8 << 30 is 8589934592; the summary test in the end-to-end file
  // expects these as "1.0 GiB" and "8.0 GiB".
  EXPECT_EQ(profile.internal_bytes, uint64_t{1} << 30);
  EXPECT_EQ(profile.card_bytes, uint64_t{8} << 30);
  EXPECT_EQ(profile.cards, std::vector<std::string>{"Storage Card"});
  for (const char* folder : {"fs/Windows", "fs/My Documents/Tavio", "fs/Storage Card", "run"}) {
    EXPECT_TRUE(fs::is_directory(dir_ + "/" + folder)) << folder;
  }
  for (const char* program : {"fs/Windows/MsgBox.exe", "fs/Windows/MsgBox2.exe"}) {
    EXPECT_EQ(access((dir_ + "/" + program).c_str(), X_OK), 0) << program;
  }

  // Without this call the registry functions below would not read from the handset built in this
  // test.
  platform::SetHandsetRoot(dir_);
  constexpr RegistryRoot kLM = RegistryRoot::kLocalMachine;
  constexpr RegistryRoot kCR = RegistryRoot::kClassesRoot;
  // buffer_bytes is the capacity handed to ReadRegistryText in bytes, not in characters. The
  // 1024-character buffer below is 2048 bytes, so every capacity in the table fits inside it.
  struct Text {
    RegistryRoot root;
    const char* key;
    const char* name;
    size_t buffer_bytes;
    std::u16string expected;
  };
  // The "Ver" row passes 6 bytes, which is three char16_t values: exactly "21" plus its
  // terminator, so this row also checks a read into a buffer with no spare room.
  const Text texts[] = {
      {kLM, "\\HARDWARE", "MIN", 1024, u"01012345678"},
      {kLM, "\\Software\\Norvel\\Apps\\RUNO Browser", "Ver", 6, u"21"},
      {kCR, "\\DCFFile", "TavioLocalPath", 2048, u"\\My Documents\\Tavio"},
      {kCR, "\\DCFFile", "PlayerVer", 64, u"12"},
      {kCR, "\\DCFFile", "CodecType", 64, u"MP3,AAC,WMA"},
      {kLM, "\\System\\StorageManager\\Profiles\\SDMemory", "Folder", 2048, u"Storage Card"},
  };
  for (const Text& t : texts) {
    char16_t buffer[1024];
    ASSERT_EQ(platform::ReadRegistryText(t.root, t.key, t.name, buffer, t.buffer_bytes),
              platform::Result::kOk)
        << t.name;
    EXPECT_EQ(std::u16string(buffer), t.expected) << t.name;
  }
  // The test-support constant must agree with the TavioLocalPath value that init writes, which the
  // table above checks.
  EXPECT_STREQ(testsupport::kTavioLocalPath, "\\My Documents\\Tavio");
  // The value starts at 99, so a read that leaves it untouched cannot pass the zero check.
  uint32_t value = 99;
  ASSERT_EQ(
      platform::ReadRegistryNumber(kLM, "System\\State\\Hardware\\MITs", "BatteryStatus", &value),
      platform::Result::kOk);
  EXPECT_EQ(value, 0u);
  for (const char* name : {"MinBitRate", "MaxBitRate", "MinSamplingRate", "MaxSamplingRate"}) {
    // Reset to 0 each time, so EXPECT_GT fails if a read succeeds but writes nothing.
    value = 0;
    EXPECT_EQ(platform::ReadRegistryNumber(kCR, "\\DCFFile", name, &value), platform::Result::kOk)
        << name;
    EXPECT_GT(value, 0u) << name;
  }
}

TEST_F(InitHandsetTest, RefusesAnExistingHandsetUnlessForced) {
  HandsetSetup setup;
  std::string error;
  ASSERT_TRUE(InitHandset(dir_, setup, &error)) << error;
  // A user file placed in the content folder; the forced re-init at the end must leave it in
  // place.
  std::ofstream(dir_ + "/fs/My Documents/Tavio/song.dcf") << "music";

  setup.model = "HX-715";
  // A second init without force fails, and its message must name the existing device.ini and the
  // --force option.
  EXPECT_FALSE(InitHandset(dir_, setup, &error));
  EXPECT_NE(error.find(dir_ + "/device.ini"), std::string::npos) << error;
  EXPECT_NE(error.find("--force"), std::string::npos) << error;

  setup.force = true;
  // With force the new model replaces the old profile, yet song.dcf survives, so a forced init
  // does not wipe the fs tree.
  ASSERT_TRUE(InitHandset(dir_, setup, &error)) << error;
  platform::DeviceProfile profile;
  ASSERT_TRUE(platform::LoadDeviceProfile(dir_, &profile, &error)) << error;
  EXPECT_NE(profile.oem_info.find("HX-715"), std::string::npos) << profile.oem_info;
  EXPECT_TRUE(fs::exists(dir_ + "/fs/My Documents/Tavio/song.dcf"));
}

TEST_F(InitHandsetTest, SampleSettingsReachTheProfile) {
  HandsetSetup setup;
  setup.model = "LW-B320";
  // The cards list is split on commas and the space after each comma is trimmed. The first name,
  // "SD Card", is what the SDMemory Folder value gets, and each name gets its own folder under fs.
  setup.cards = "SD Card, Second Card";
  setup.internal_bytes = "auto";
  setup.memory_available = "2000000";
  setup.listen_address = "127.0.3.4";
  setup.receive_pause_ms = 0;
  // Each extra_ini entry puts a raw line into the named section; here it becomes menu_bar_height =
  // 26 in the profile.
  setup.extra_ini.emplace("device", "menu_bar_height = 26");
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(InitHandset(dir_, setup, &error, &notes)) << error;
  // A non-default model produces a note, and the first note names that model.
  EXPECT_NE(notes.front().find("LW-B320"), std::string::npos) << notes.front();
  platform::DeviceProfile profile;
  ASSERT_TRUE(platform::LoadDeviceProfile(dir_, &profile, &error)) << error;
  EXPECT_EQ(profile.oem_info, "LW-B320 emulated handset");
  EXPECT_EQ(profile.cards, (std::vector<std::string>{"SD Card", "Second Card"}));
  EXPECT_FALSE(profile.internal_bytes.has_value());
  EXPECT_EQ(profile.memory_available, 2000000u);
  EXPECT_EQ(profile.listen_address, "127.0.3.4");
  EXPECT_EQ(profile.receive_pause_ms, 0);
  EXPECT_EQ(profile.menu_bar_height, 26);
  EXPECT_TRUE(fs::is_directory(dir_ + "/fs/Second Card"));
  platform::SetHandsetRoot(dir_);
  char16_t folder[64];
  // sizeof folder is 64 char16_t, that is 128 bytes, which is enough for "SD Card" and its
  // terminator.
  ASSERT_EQ(platform::ReadRegistryText(platform::RegistryRoot::kLocalMachine,
                                       "\\System\\StorageManager\\Profiles\\SDMemory", "Folder",
                                       folder, sizeof folder),
            platform::Result::kOk);
  EXPECT_EQ(std::u16string(folder), u"SD Card");
}

TEST_F(InitHandsetTest, DriverListsLeadToTheModemAndNothingForTheCarrierLibrary) {
  HandsetSetup setup;
  std::string error;
  ASSERT_TRUE(InitHandset(dir_, setup, &error)) << error;
  platform::SetHandsetRoot(dir_);
  constexpr RegistryRoot kLM = RegistryRoot::kLocalMachine;
  auto text = [&](const std::string& key, const char* name) {
    std::u16string value;
    platform::Result r = platform::ReadRegistryText(kLM, key, name, &value);
    return platform::Ok(r) ? std::string(value.begin(), value.end()) : std::string("<none>");
  };

  // The active-driver walk: each entry names its device and its driver's own key.
  std::vector<std::string> active;
  // The expected device list below depends on the order in which ListRegistrySubkeys returns the
  // active entries.
  ASSERT_EQ(platform::ListRegistrySubkeys(kLM, "Drivers\\Active", &active), platform::Result::kOk);
  std::vector<std::string> devices;
  std::string modem_key;
  for (const std::string& entry : active) {
    std::string name = text("Drivers\\Active\\" + entry, "NAME");
    devices.push_back(name);
    if (name == "COM7:") modem_key = text("Drivers\\Active\\" + entry, "Key");
  }
  EXPECT_EQ(devices, (std::vector<std::string>{"COM1:", "DSK1:", "COM7:"}));
  EXPECT_EQ(modem_key, "Drivers\\BuiltIn\\CdmaModem");
  EXPECT_EQ(text(modem_key, "FriendlyName"), "CDMA 1x Modem");

  std::vector<std::string> modems;
  ASSERT_EQ(platform::ListRegistrySubkeys(kLM, "ExtModems", &modems), platform::Result::kOk);
  ASSERT_EQ(modems.size(), 1u);
  // The single ExtModems entry must point at the same port the active-driver walk found.
  EXPECT_EQ(text("ExtModems\\" + modems[0], "Port"), "COM7:");
  EXPECT_EQ(text("ExtModems\\" + modems[0], "FriendlyName"), "CDMA 1x Modem");

  // The carrier library finds its channel itself; nothing is decided for it.
  std::ifstream file(dir_ + "/registry.reg");
  // The raw registry file is searched as text, so no key or value anywhere may contain these
  // strings.
  std::string registry((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(registry.find("QRVCM"), std::string::npos);
  EXPECT_EQ(registry.find("CmdChannel"), std::string::npos);
}

TEST_F(InitHandsetTest, SampleModemSectionHoldsTheDefaults) {
  // Uncommenting every "; key = value" line of [modem] changes nothing.
  std::string ini = SampleDeviceIni(HandsetSetup());
  // Searching for the header with its leading newline only matches "[modem]" when it starts a
  // line. Any sections after it are carried along, but ParseModemSettings is told to read only
  // "modem".
  size_t section = ini.find("\n[modem]\n");
  ASSERT_NE(section, std::string::npos);
  std::istringstream lines(ini.substr(section));
  std::string uncommented, line;
  while (std::getline(lines, line)) {
    // A line like "; level = x" loses its "; " prefix; comment lines without " = " stay commented.
    if (line.starts_with("; ") && line.find(" = ") != std::string::npos) line = line.substr(2);
    uncommented += line + "\n";
  }
  handset::ModemSettings parsed;
  // Level and time start from set values rather than from a new ModemSettings, so the final
  // equality depends on the section itself setting them.
  parsed.level = 0;
  parsed.time = "20000101000000";
  std::string error;
  ASSERT_TRUE(handset::ParseModemSettings(uncommented, "modem", &parsed, &error)) << error;
  EXPECT_EQ(handset::ModemSettingsText(parsed),
            handset::ModemSettingsText(handset::ModemSettings()));
}

TEST_F(InitHandsetTest, InstallsTheWlanLibrariesAndThePortalHost) {
  // Plain text files stand in for the libraries; only their bytes and names matter here.
  const std::string wlan = base_ + "/wlanctl.so";
  const std::string battery = base_ + "/batgauge.so";
  std::ofstream(wlan) << "first wlan";
  std::ofstream(battery) << "battery";
  HandsetSetup setup;
  setup.wlan_library = wlan;
  setup.battery_library = battery;
  setup.auth_host = "127.0.0.9";
  std::string error;
  ASSERT_TRUE(InitHandset(dir_, setup, &error)) << error;
  const std::string windows = dir_ + "/fs/Windows";
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The .so sources are installed under .dll names in the Windows folder.
  EXPECT_EQ(read(windows + "/wlanctl.dll"), "first wlan");
  EXPECT_EQ(read(windows + "/batgauge.dll"), "battery");
  // The installed library must carry the owner execute bit.
  EXPECT_NE(fs::status(windows + "/wlanctl.dll").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  platform::DeviceProfile profile;
  ASSERT_TRUE(platform::LoadDeviceProfile(dir_, &profile, &error)) << error;
  EXPECT_EQ(profile.auth_host, "127.0.0.9");

  // A reinstall replaces the file: whoever has the old one open (mapped) keeps it whole.
  std::ifstream held(windows + "/wlanctl.dll");
  std::ofstream(wlan) << "second wlan, longer";
  // kWlanOnly reinstalls just the wlan library from the updated source file.
  ASSERT_TRUE(InstallWlanLibraries(windows, setup, WlanLibraries::kWlanOnly, &error)) << error;
  // The held stream still reads the old bytes, so the install puts a new file in place instead of
  // writing into the old one.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "first wlan");
  EXPECT_EQ(read(windows + "/wlanctl.dll"), "second wlan, longer");

  // A library named but missing is an error that names it.
  HandsetSetup without;
  without.wlan_library = base_ + "/missing.so";
  // Only wlan_library is set, so this failure comes from the missing source file, and the error
  // must name it.
  EXPECT_FALSE(InstallWlanLibraries(windows, without, WlanLibraries::kWlanOnly, &error));
  EXPECT_NE(error.find("missing.so"), std::string::npos) << error;
}

}  // namespace
}  // namespace handsetctl
