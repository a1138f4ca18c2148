/*
 * Checks header composition against a table of handsets, numbers, locations and registry settings
 * seeded before loading, both in memory and under "UA-Header". It also checks the identity rows in
 * the handset's registry file, the cut at 255 units, the profile path of model codes 13 to 16, and
 * the pure subscriber and location pieces. Each Compose unloads the library, sets up the named
 * handset, seeds settings, loads, sets the channel's number and location, and composes once.
 */
#include "qrvcm/user_agent_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/code_page.h"
#include "qrvcm/library_fixture.h"
#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

// Comparing UTF-8 copies lets gtest print both headers as text when they differ.
std::string Utf8(std::u16string_view text) {
  std::string out;
  platform::Utf16ToUtf8(text, &out);
  return out;
}

// The buffer holds 2048 bytes. "(missing)" marks a value that could not be read.
std::u16string Stored(std::string_view name) {
  std::array<char16_t, 1024> buffer{};
  if (!ReadText(kLM, kQrvcmKey, name, buffer.data(), sizeof buffer)) return u"(missing)";
  return buffer.data();
}

class UserAgentHeader : public LibraryTest {
 protected:
  // A fresh handset of that model, the library loaded, the channel's number and location set,
  // then one composition; answers the header kept in memory.
  std::u16string Compose(const std::string& oem, std::u16string_view min,
                         const QrvLocation& location = {},
                         const std::vector<std::pair<std::string, std::u16string>>& settings = {}) {
    // Unloading first makes the next Load start on the new handset. Settings are written before
    // Load, so they are in the registry when the header is composed.
    Unload();
    UseHandset(oem);
    for (const auto& [name, value] : settings) WriteText(kLM, kQrvcmKey, name, value);
    Load();
    // The number and location are put straight into the channel; no modem is asked.
    ModemChannel().m_strMin.Set(min);
    ModemChannel().SetLocation(location);
    DataConnection().ComposeUserAgentHeader(ModemChannel());
    return DataConnection().m_strUserAgentHeader.Get();
  }

  // The registry file is read as raw bytes, so the tests can look for the exact lines written.
  std::string RegistryFileText() const {
    std::ifstream in(handset_->root() + "/registry.reg", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The example header, piece by piece: "QRV", ServiceType default "2", DeviceType "2", "LW", "01",
// BrowserType "03", BrowserVersion "10", "240320", "2211", Color "16", "12345678" and ";;;;;".
TEST_F(UserAgentHeader, CompositionTable) {
  constexpr const char* kLw = "ORVANTA LUMENWAVE";  // model code 1
  // The struct lists SID first, but the header prints NID first and SID last: ";12;3;456;78;4139".
  const QrvLocation full{4139, 12, 3, 456, 78};     // SID, NID, RegZone, BaseID, PilotPn
  struct Case {
    const char* what;
    std::string oem;
    std::u16string min;
    QrvLocation location;
    std::vector<std::pair<std::string, std::u16string>> settings;
    std::u16string header;
  } cases[] = {
      {"the example", kLw, u"01112345678", {}, {}, u"QRV22LW01031024032022111612345678;;;;;"},
      {"I011", kLw, u"I0112345678", {}, {}, u"I0122LW01031024032022111612345678;;;;;"},
      {"I010", kLw, u"I0102345678", {}, {}, u"I0122LW01031024032022111602345678;;;;;"},
      {"I172", kLw, u"I1722345678", {}, {}, u"I1722LW01031024032022111622345678;;;;;"},
      {"017", kLw, u"01712345678", {}, {}, u"ZEL22LW01031024032022111612345678;;;;;"},
      {"016", kLw, u"01612345678", {}, {}, u"JMB22LW01031024032022111612345678;;;;;"},
      {"016, ten digits", kLw, u"0161234567", {}, {}, u"JMB22LW01031024032022111601234567;;;;;"},
      {"018", kLw, u"01812345678", {}, {}, u"DCY22LW01031024032022111612345678;;;;;"},
      {"019", kLw, u"01912345678", {}, {}, u"PWX22LW01031024032022111612345678;;;;;"},
      {"010", kLw, u"01012345678", {}, {}, u"01022LW01031024032022111612345678;;;;;"},
      {"two units",
       kLw,
       u"01",
       {},
       {},
       u"QRV22LW010310240320221116"
       u"0"
       u";;;;;"},
      {"no number",
       kLw,
       u"",
       {},
       {},
       u"QRV22LW010310240320221116"
       u"0"
       u";;;;;"},
      {"three units",
       kLw,
       u"016",
       {},
       {},
       u"JMB22LW010310240320221116"
       u"0"
       u";;;;;"},
      {"browser type of one",
       kLw,
       u"01112345678",
       {},
       {{"BrowserType", u"3"}},
       u"QRV22LW01031024032022111612345678;;;;;"},
      {"browser type of three",
       kLw,
       u"01112345678",
       {},
       {{"BrowserType", u"123"}},
       u"QRV22LW011231024032022111612345678;;;;;"},
      {"full location",
       kLw,
       u"01112345678",
       full,
       {},
       u"QRV22LW01031024032022111612345678;12;3;456;78;4139"},
      {"one zero",
       kLw,
       u"01112345678",
       {4139, 12, 0, 456, 78},
       {},
       u"QRV22LW01031024032022111612345678;;;;;"},
      {"model code 0",
       "Unknown Phone",
       u"01112345678",
       {},
       {},
       u"QRV22GN01031024032022111612345678;;;;;"},
      {"model code 5",
       "ORVANTA HX-650",
       u"01112345678",
       {},
       {},
       u"QRV22HX05031024032022111612345678;;;;;"},
      {"model code 12",
       "HY-480",
       u"01112345678",
       {},
       {{"ServiceType", u"2"}},
       u"QRV62HX08031032024022111612345678;;;;;"},
  };
  // Each case checks both the header in memory and its registry copy.
  for (const Case& c : cases) {
    std::u16string header = Compose(c.oem, c.min, c.location, c.settings);
    EXPECT_EQ(Utf8(header), Utf8(c.header)) << c.what;
    EXPECT_EQ(Utf8(Stored("UA-Header")), Utf8(c.header)) << c.what;
  }
}

// Model code 1 writes no ServiceType. The seeded BrowserType "3" stays "3" in the registry,
// although the header pads it to "03".
TEST_F(UserAgentHeader, WritesTheIdentityRowsAndLeavesBrowserSettingsAlone) {
  Compose("ORVANTA LUMENWAVE", u"01112345678", {}, {{"BrowserType", u"3"}});
  std::string file = RegistryFileText();
  for (const char* line :
       {"\"DeviceType\"=\"2\"", "\"ScreenSize\"=\"240320\"", "\"DeviceVender\"=\"LW\"",
        "\"DeviceVenderType\"=\"01\"", "\"Color\"=\"16\"", "\"BrowserType\"=\"3\"",
        "\"UA-Header\"=\"QRV22LW01031024032022111612345678;;;;;\""}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
  }
  EXPECT_EQ(file.find("\"ServiceType\""), std::string::npos) << "model code 1 writes none";

  // The identity row of model code 12 overwrites the seeded ServiceType "2" with "6".
  Compose("HY-480 Test", u"01112345678", {}, {{"ServiceType", u"2"}});
  EXPECT_EQ(Utf8(Stored("ServiceType")), "6");
  EXPECT_EQ(Utf8(Stored("ScreenSize")), "320240");
}

// A 300-unit BrowserVersion follows the first 11 units, "QRV22LW0103", and fills the header to its
// 255-unit limit in memory and in the registry.
TEST_F(UserAgentHeader, SettingsOfOtherWidthsShiftTheRestAndTheHeaderStopsAt255Units) {
  std::u16string wide(300, u'V');
  std::u16string header =
      Compose("ORVANTA LUMENWAVE", u"01112345678", {}, {{"BrowserVersion", wide}});
  ASSERT_EQ(header.size(), kHeaderUnits);
  EXPECT_EQ(Utf8(header.substr(0, 13)), "QRV22LW0103VV");
  EXPECT_EQ(Stored("UA-Header").size(), kHeaderUnits);
}

// The four names are expected to load with model code 13 or above. A failed profile request keeps
// "previous", writes it back, and writes no identity row.
TEST_F(UserAgentHeader, ModelCodes13To16TakeTheProfileTextOrKeepTheHeader) {
  for (const char* oem : {"HX-690", "HX-700", "HX-710", "HX-905"}) {
    Unload();
    UseHandset(oem);
    Load();
    ASSERT_GE(CurrentModelCode(), 13) << oem;
    DataConnection().m_strUserAgentHeader.Set(u"previous");
    DataConnection().ComposeUserAgentHeader(ModemChannel());  // no profile: the request fails
    EXPECT_EQ(Utf8(DataConnection().m_strUserAgentHeader.Get()), "previous") << oem;
    EXPECT_EQ(Utf8(Stored("UA-Header")), "previous") << oem;
    EXPECT_EQ(Utf8(Stored("DeviceType")), "(missing)") << oem << ": no identity row";

    handset::PhoneSettings phone;
    // The 303-byte profile is cut to 255 units and still delivered.
    phone.profile = "QRV" + std::string(300, 'P');  // longer than a header may be
    SetPhone(phone);
    DataConnection().ComposeUserAgentHeader(ModemChannel());
    std::u16string header = DataConnection().m_strUserAgentHeader.Get();
    EXPECT_EQ(header.size(), kHeaderUnits) << oem;
    EXPECT_EQ(Utf8(header.substr(0, 5)), "QRVPP") << oem;

    // A shorter profile replaces the long header entirely.
    phone.profile = "QRV13SHORT";
    SetPhone(phone);
    DataConnection().ComposeUserAgentHeader(ModemChannel());
    EXPECT_EQ(Utf8(Stored("UA-Header")), "QRV13SHORT") << oem;
  }
}

TEST(UserAgentHeaderParts, SubscriberAndLocation) {
  EXPECT_EQ(SubscriberPart(u"01612345678"), u"12345678");
  EXPECT_EQ(SubscriberPart(u"016123456789"), u"123456789");
  EXPECT_EQ(SubscriberPart(u"0161234567"), u"01234567");
  // "0123" becomes "01203" when its "0" is inserted, so the part is "03".
  EXPECT_EQ(SubscriberPart(u"0123"), u"03");
  EXPECT_EQ(SubscriberPart(u"012"), u"0");
  EXPECT_EQ(SubscriberPart(u"01"), u"0");
  // An SID of 0x80000000 is read as a signed value and ends the part.
  EXPECT_EQ(LocationPart({0x80000000u, 1, 2, 3, 4}), u";1;2;3;4;-2147483648");
}

}  // namespace
}  // namespace qrvcm
