// The port search over the handset's driver lists, the candidates per model code, and where the
// command channel found at attach and by QrvSetModemConfig is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrvcm/include/qrvcm.h"
#include "qrvcm/library_fixture.h"
#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

// Driver lists for a modem on "COM6:", added to those every handset has (handsetctl init puts
// its modem on "COM7:" and a serial cable on "COM1:"), with parts left out or changed per case.
struct DriverLists {
  // Each part defaults to present, so a case names only what it removes or changes through
  // designated initializers, and {} writes the full set.
  bool active_modem = true;  // "Drivers\Active" has an entry "NAME" = COM6:
  const char16_t* active_name = u"COM6:";
  bool driver_friendly_name = true;  // its driver key has a "FriendlyName"
  bool ext_modem = true;             // "ExtModems" has an entry "Port" = COM6:
};

// The active-driver entry holds NAME and a Key naming the path where the friendly name is stored.
// The external list gets an extra entry on COM4:, which never matches COM6:. With active_modem
// off, the friendly name is still written, but nothing leads to it.
void WriteDriverLists(const DriverLists& lists) {
  if (lists.active_modem) {
    WriteText(kLM, "Drivers\\Active\\70", "NAME", lists.active_name);
    WriteText(kLM, "Drivers\\Active\\70", "Key", u"Drivers\\Test\\Modem");
  }
  if (lists.driver_friendly_name) {
    WriteText(kLM, "Drivers\\Test\\Modem", "FriendlyName", u"Test Modem");
  }
  if (lists.ext_modem) {
    WriteText(kLM, "ExtModems\\Other", "Port", u"COM4:");
    WriteText(kLM, "ExtModems\\TestModem", "Port", u"COM6:");
    WriteText(kLM, "ExtModems\\TestModem", "FriendlyName", u"External Test Modem");
  }
}

class PortSearch : public LibraryTest {};

// Each case runs on a fresh handset and library. Model codes 8 to 10 ignore the active driver's
// friendly name even when it exists, so the name comes from the external list. When that list is
// off the name stays empty, yet the NAME match still counts as found. COM1: is found although it
// is a serial cable, since the search does not check what the device is.
TEST_F(PortSearch, DriverListsTable) {
  struct Case {
    const char* what;
    DriverLists lists;
    int32_t model_code;
    const char16_t* candidate;
    bool found;
    std::u16string device_name;
  } const cases[] = {
      {"NAME match takes the driver's friendly name", {}, 1, u"COM6:", true, u"Test Modem"},
      {"model 8 takes the external modem's name", {}, 8, u"COM6:", true, u"External Test Modem"},
      {"model 10 without external modems", {.ext_modem = false}, 10, u"COM6:", true, u""},
      {"model 9, only the external list",
       {.active_modem = false},
       9,
       u"COM6:",
       true,
       u"External Test Modem"},
      {"no driver name: the external list",
       {.driver_friendly_name = false},
       1,
       u"COM6:",
       true,
       u"External Test Modem"},
      {"only the external list",
       {.active_modem = false},
       0,
       u"COM6:",
       true,
       u"External Test Modem"},
      {"NAME matches exactly, not in another case",
       {.active_name = u"com6:", .ext_modem = false},
       1,
       u"COM6:",
       false,
       u""},
      {"the handset's own modem", {}, 1, u"COM7:", true, u"CDMA 1x Modem"},
      {"no such port", {}, 1, u"COM9:", false, u""},
      {"another device's port", {}, 1, u"COM1:", true, u"Serial Cable on COM1:"},
      {"empty candidate", {}, 1, u"", false, u""},
      {"no candidate", {}, 1, nullptr, false, u""},
  };
  for (const Case& c : cases) {
    Unload();
    UseHandset();
    WriteDriverLists(c.lists);
    Load();
    SetModelCode(c.model_code);
    CModemChannel& channel = ModemChannel();
    EXPECT_EQ(channel.SearchPort(c.candidate), c.found) << c.what;
    // m_strPortName is set only on a match, so it holds the candidate when found and stays empty
    // otherwise.
    EXPECT_EQ(channel.m_strPortName.Get(), c.found ? std::u16string(c.candidate) : u"") << c.what;
    EXPECT_EQ(channel.m_strDeviceName.Get(), c.device_name) << c.what;
  }
}

// The steps share one list on one loaded library, so each expectation depends on the steps before
// it. Codes that rewrite only the leading entries keep the rest from the previous step, and 12 and
// 16 each repeat the list they follow.
TEST_F(PortSearch, CandidatesPerModelCode) {
  UseHandset();
  Load();
  using Names = std::vector<std::u16string>;
  // The full list that codes 0 and 3 write; step 0 comes first and replaces whatever the load
  // left.
  const Names rest = {u"SMP1:", u"COM7:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"};
  struct Step {
    int32_t model_code;
    Names names;
  } const steps[] = {
      {0, rest},
      {5, {u"COM9:", u"DPR2:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"}},
      {9, {u"COM7:", u"DPR2:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"}},
      {12, {u"COM7:", u"DPR2:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"}},
      {4, {u"DPR2:", u"COM7:", u"SMP1:", u"COM5:", u"Hayes Compatible on COM1:"}},
      {11, {u"COM9:", u"DPR2:", u"SMP1:", u"COM5:", u"Hayes Compatible on COM1:"}},
      {16, {u"COM9:", u"DPR2:", u"SMP1:", u"COM5:", u"Hayes Compatible on COM1:"}},
      {7, {u"COM7:", u"SMP1:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"}},
      {10, {u"COM7:", u"SMP1:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"}},
      {6, {u"COM9:", u"DPR2:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"}},
      {8, {u"COM7:", u"SMP1:", u"COM5:", u"COM4:", u"Hayes Compatible on COM1:"}},
      {3, rest},
  };
  for (const Step& s : steps) {
    PortCandidates().Fill(s.model_code);
    Names names;
    for (const WideText& name : PortCandidates().m_strNames) names.push_back(name.Get());
    EXPECT_EQ(names, s.names) << "model code " << s.model_code;
  }
}

// Reads CmdChannel into a 512-byte buffer; "(none)" marks a missing value so it differs from an
// empty stored one.
std::u16string StoredCmdChannel() {
  char16_t buffer[256] = {};
  if (!ReadText(kLM, kDevicePriorityKey, "CmdChannel", buffer, sizeof buffer)) return u"(none)";
  return buffer;
}

// Attach runs at Load with model code 6. A stored CmdChannel is taken as it is, and the empty port
// name in that case shows no search ran. Without one, a found port becomes both the command
// channel and the stored value, and a miss stores nothing.
TEST_F(PortSearch, AttachSearchesOnlyWithoutAStoredCommandChannel) {
  struct Case {
    const char* what;
    const char16_t* stored;      // "CmdChannel" before the load
    const char16_t* modem_port;  // where the driver lists put the modem
    std::u16string cmd_channel;  // after the load
    std::u16string port_name;
    std::u16string stored_after;
  } const cases[] = {
      // Attach fills the candidates of model code 6: "COM9:" and "DPR2:".
      {"found and kept", nullptr, u"DPR2:", u"DPR2:", u"DPR2:", u"DPR2:"},
      {"not among model 6's candidates", nullptr, u"COM7:", u"", u"", u"(none)"},
      {"stored, taken without a search", u"COM3:", u"DPR2:", u"COM3:", u"", u"COM3:"},
  };
  for (const Case& c : cases) {
    Unload();
    UseHandset();
    // Only NAME is written, with no Key, so the search falls through to the external list; the
    // NAME match alone already makes the port found.
    WriteText(kLM, "Drivers\\Active\\05", "NAME", c.modem_port);
    if (c.stored != nullptr) WriteText(kLM, kDevicePriorityKey, "CmdChannel", c.stored);
    Load();
    EXPECT_EQ(ModemChannel().m_strCmdChannel.Get(), c.cmd_channel) << c.what;
    EXPECT_EQ(ModemChannel().m_strPortName.Get(), c.port_name) << c.what;
    EXPECT_EQ(StoredCmdChannel(), c.stored_after) << c.what;
  }
}

class ModemConfigExports : public LibraryTest {
 protected:
  // Model code 7 puts COM7: first among the candidates, where the handset's own lists have the
  // modem, so the search finds it with the friendly name "CDMA 1x Modem".
  void SetUp() override {
    UseHandset();  // its driver lists lead to the modem on "COM7:"
    Load();
    SetModelCode(7);  // candidates from "COM7:"
  }
};

// Arguments are taken in order until the first missing one (null text or zero rate); those before
// it reach the read-back configuration and the rest keep the modem's values. For "no baud rate",
// Dev and Hayes are kept while the rate stays 115200; for "no dial number", 9600 is kept and the
// dial stays 1501.
TEST_F(ModemConfigExports, ManualModeStopsAtTheFirstMissingArgument) {
  struct Case {
    const char* what;
    const char16_t* device;
    const char16_t* type;
    uint32_t baud_rate;
    const char16_t* dial;
    const char16_t* nai;
    const char16_t* password;
    std::u16string device_after, type_after;
    uint32_t baud_after;
    std::u16string dial_after;
  } const cases[] = {
      {"no device name", nullptr, u"t", 9600, u"d", u"n", u"p", u"CDMA 1x Modem", u"modem", 115200,
       u"1501"},
      {"no modem type", u"Dev", nullptr, 9600, u"d", u"n", u"p", u"Dev", u"modem", 115200, u"1501"},
      {"no baud rate", u"Dev", u"Hayes", 0, u"d", u"n", u"p", u"Dev", u"Hayes", 115200, u"1501"},
      {"no dial number", u"Dev", u"Hayes", 9600, nullptr, u"n", u"p", u"Dev", u"Hayes", 9600,
       u"1501"},
  };
  // Reloading per case clears what the previous failed call applied.
  for (const Case& c : cases) {
    Unload();
    UseHandset();
    Load();
    SetModelCode(7);
    EXPECT_EQ(QrvSetModemConfig(0, c.device, c.type, 0, c.baud_rate, c.dial, c.nai, c.password),
              QRV_ERR_ARGUMENT)
        << c.what;
    ModemConfig config = ReadModemConfig();
    EXPECT_EQ(config.auto_find, 0) << c.what;
    EXPECT_EQ(std::u16string(config.device), c.device_after) << c.what;
    EXPECT_EQ(std::u16string(config.type), c.type_after) << c.what;
    EXPECT_EQ(config.baud_rate, c.baud_after) << c.what;
    EXPECT_EQ(std::u16string(config.dial), c.dial_after) << c.what;
    EXPECT_EQ(config.reserved, 1) << c.what;
    // The search ran and kept its port; nothing of the configuration reached the registry.
    EXPECT_EQ(StoredCmdChannel(), u"COM7:") << c.what;
    std::vector<std::string> none;
    // Each configuration value is absent from the library's key, so a failing call writes none of
    // them.
    for (const char* name : {"AutoFind", "Modem_BaudRate", "Modem_Crm", "Modem_DeviceName",
                             "Modem_PortName", "NAI", "NAIPWD"}) {
      std::string bytes;
      EXPECT_EQ(platform::ReadRegistryBytes(kLM, kQrvcmKey, name, &bytes),
                platform::Result::kNotFound)
          << c.what << ": " << name;
    }
  }
}

// A complete manual call succeeds; the port name written is the search's COM7:, not an argument,
// and Modem_Crm is stored as 1, matching the reserved field.
TEST_F(ModemConfigExports, ManualThenAutomatic) {
  ASSERT_EQ(QrvSetModemConfig(0, u"Dev", u"Hayes", 42, 9600, u"777", u"user@qrv", u"secret"),
            QRV_OK);
  ModemConfig config = ReadModemConfig();
  EXPECT_EQ(config.auto_find, 0);
  EXPECT_EQ(std::u16string(config.device), u"Dev");
  EXPECT_EQ(std::u16string(config.type), u"Hayes");
  EXPECT_EQ(config.reserved, 1);
  EXPECT_EQ(config.baud_rate, 9600u);
  EXPECT_EQ(std::u16string(config.dial), u"777");
  EXPECT_EQ(std::u16string(config.nai), u"user@qrv");
  EXPECT_EQ(std::u16string(config.password), u"secret");
  char16_t text[256] = {};
  uint32_t number = 0;
  ASSERT_TRUE(ReadNumber(kLM, kQrvcmKey, "AutoFind", &number));
  EXPECT_EQ(number, 0u);
  ASSERT_TRUE(ReadNumber(kLM, kQrvcmKey, "Modem_BaudRate", &number));
  EXPECT_EQ(number, 9600u);
  ASSERT_TRUE(ReadNumber(kLM, kQrvcmKey, "Modem_Crm", &number));
  EXPECT_EQ(number, 1u);
  ASSERT_TRUE(ReadText(kLM, kQrvcmKey, "Modem_PortName", text, sizeof text));
  EXPECT_EQ(std::u16string(text), u"COM7:");
  ASSERT_TRUE(ReadText(kLM, kQrvcmKey, "NAIPWD", text, sizeof text));
  EXPECT_EQ(std::u16string(text), u"secret");
  EXPECT_EQ(ModemChannel().m_strCmdChannel.Get(), u"COM7:");

  // Automatic mode puts back the modem's rate, type and dial number; the rest stays.
  ASSERT_EQ(QrvSetModemConfig(5, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), QRV_OK);
  config = ReadModemConfig();
  EXPECT_EQ(config.auto_find, 1);
  EXPECT_EQ(config.baud_rate, 115200u);
  EXPECT_EQ(std::u16string(config.type), u"modem");
  EXPECT_EQ(std::u16string(config.dial), u"1501");
  EXPECT_EQ(std::u16string(config.device), u"CDMA 1x Modem") << "the search's friendly name";
  EXPECT_EQ(std::u16string(config.nai), u"user@qrv");
  ASSERT_TRUE(ReadNumber(kLM, kQrvcmKey, "AutoFind", &number));
  EXPECT_EQ(number, 1u);
}

}  // namespace
}  // namespace qrvcm
