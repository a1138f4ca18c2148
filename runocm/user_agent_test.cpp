// The user-agent record from known headers, the browser settings copied into the shared key, and
// the user-agent text and the portal's version offline, online from memory and from the registry.
#include "runocm/user_agent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"
#include "runocm/settings.h"

namespace runocm {
namespace {

// A record whose every byte is 0xAB, so that what is not written shows.
RunoUserAgentInfo Poisoned() {
  // Every byte of the record, padding included, is filled with 0xAB, so a one-byte field the
  // decoder skips reads 0xAB and a four-byte one 0xABABABAB.
  RunoUserAgentInfo info;
  std::memset(&info, 0xAB, sizeof info);
  return info;
}

// The cases here expect fixed unit positions: carrier 0-2, service 3, device 4, vendor 5-8,
// browser type 9-10, version 11-12, screen 13-18, four units 19-22, colour 23-24 and subscriber
// 25-32. So "03" gives browser type 3 and the subscriber stops at 12345678, leaving the ninth
// digit and the ';' list unread.
TEST(UserAgentRecord, FieldsFromTheHeadersFixedPositions) {
  // Carrier "QRV", service 2, device 2, vendor "LW01", browser type 03, version "10", screen
  // 240320, four units, colour 16, subscriber 12345678, then the location.
  const std::u16string header = u"QRV22LW010310240320221116123456789;34;5;1234;300;2177";
  RunoUserAgentInfo info = Poisoned();
  DecodeUserAgentRecord(header, &info);
  EXPECT_EQ(info.subscriber, 12345678);
  EXPECT_EQ(info.service_type, 2);
  EXPECT_EQ(info.device_type, 2);
  EXPECT_EQ(info.browser_type, 3);
  EXPECT_EQ(info.browser_version[0], '1');
  EXPECT_EQ(info.browser_version[1], '0');
  // The terminator is expected as 0 although the header holds nothing at that place.
  EXPECT_EQ(info.terminator, 0);
  EXPECT_EQ(info.padding, 0xAB) << "not written";
  EXPECT_EQ(static_cast<uint32_t>(info.reserved), 0xABABABABu) << "keeps the caller's value";
  EXPECT_EQ(info.screen_size, 240320);
  EXPECT_EQ(info.colour, 16);
}

TEST(UserAgentRecord, DecimalReadingAndShortHeaders) {
  // Device type is not compared, so the '9' and 'x' device units do not matter; in the last case
  // the service unit 0x131 (305) minus '0' (48) gives 257.
  struct Case {
    std::u16string header;
    int32_t subscriber, service_type, browser_type, screen_size, colour;
    uint8_t version0, version1;
  } cases[] = {
      // Pieces: carrier, service, device, vendor, browser type, version, screen, four units,
      // colour, subscriber. Blanks before the digits are skipped; a sign is taken; the digits end
      // at a non-digit.
      {u"QRV"
       u"2"
       u"9"
       u"LW01"
       u" 7"
       u"AB"
       u" 24032"
       u"x000"
       u" 9"
       u" 1234x67",
       1234, 2, 7, 24032, 9, 'A', 'B'},
      {u"QRV"
       u"2"
       u"x"
       u"LW01"
       u"-1"
       u"ZZ"
       u"-00001"
       u"????"
       u" 8"
       u"-2345678",
       -2345678, 2, -1, -1, 8, 'Z', 'Z'},
      // Shorter than 33 units: what lies beyond the end is 0.
      {u"QRV22LW010310240320221116123", 123, 2, 3, 240320, 16, '1', '0'},
      {u"QRV22LW0103", 0, 2, 3, 0, 0, 0, 0},
      {u"QRV", 0, 0, 0, 0, 0, 0, 0},
      {u"", 0, 0, 0, 0, 0, 0, 0},
      // A unit above 0xFF gives its low byte; a service unit that is no digit gives its distance
      // from "0".
      {u"QRV22LW0103\u0131\u0230240320221116123456789", 12345678, 2, 3, 240320, 16, 0x31, 0x30},
      {u"QRV\u0131", 0, 0x131 - '0', 0, 0, 0, 0, 0},
  };
  // Each case starts from a fresh poisoned record, so a field one case leaves unwritten cannot
  // pass by keeping the previous case's value.
  for (const Case& c : cases) {
    // Each UTF-16 unit is narrowed to one char for the failure message only; units above 0xFF lose
    // their high byte there.
    std::string name(c.header.begin(), c.header.end());
    RunoUserAgentInfo info = Poisoned();
    DecodeUserAgentRecord(c.header, &info);
    EXPECT_EQ(info.subscriber, c.subscriber) << name;
    EXPECT_EQ(info.service_type, c.service_type) << name;
    EXPECT_EQ(info.browser_type, c.browser_type) << name;
    EXPECT_EQ(info.screen_size, c.screen_size) << name;
    EXPECT_EQ(info.colour, c.colour) << name;
    EXPECT_EQ(info.browser_version[0], c.version0) << name;
    EXPECT_EQ(info.browser_version[1], c.version1) << name;
    EXPECT_EQ(info.terminator, 0) << name;
  }
}

// The size passed is the buffer's 512 bytes; a failed read gives "(missing)", so an absent value
// is told apart from an empty one.
std::u16string Shared(std::string_view name) {
  char16_t buffer[256] = {};
  if (!ReadText(kLM, kSharedKey, name, buffer, sizeof buffer)) return u"(missing)";
  return buffer;
}

class BrowserSettings : public PortalTest {
 protected:
  void SetUp() override { UseHandset(); }
};

// Missing values give "2", "03" and "10". Numbers become signed decimal text, so 0xFFFFFFFF
// becomes "-1"; the browser type keeps at least two digits, so 5 becomes "05" while 12 and 123
// stay as they are; the version is copied as text, even when empty.
TEST_F(BrowserSettings, CopiedAsTextWithDefaults) {
  struct Case {
    const char* name;
    bool has_key;
    bool has_service;
    uint32_t service;
    bool has_browser;
    uint32_t browser;
    const char16_t* version;  // null: missing
    std::u16string service_text, browser_text, version_text;
  } cases[] = {
      {"no key at all", false, false, 0, false, 0, nullptr, u"2", u"03", u"10"},
      {"empty key", true, false, 0, false, 0, nullptr, u"2", u"03", u"10"},
      {"browser type 5", true, true, 3, true, 5, u"21", u"3", u"05", u"21"},
      {"browser type 123", true, true, 0, true, 123, u"", u"0", u"123", u""},
      {"browser type -1", true, true, 0xFFFFFFFF, true, 0xFFFFFFFF, u"2.1.7", u"-1", u"-1",
       u"2.1.7"},
      {"browser type 12", true, false, 0, true, 12, nullptr, u"2", u"12", u"10"},
  };
  for (const Case& c : cases) {
    // Only the three values are removed before each case, so a value written by the previous case
    // cannot leak into this one; the key itself stays once written.
    platform::DeleteRegistryValue(kLM, kPortalKey, "ServiceType");
    platform::DeleteRegistryValue(kLM, kPortalKey, "BrowserType");
    platform::DeleteRegistryValue(kLM, kPortalKey, "BrowserVersion");
    if (c.has_service) WriteNumber(kLM, kPortalKey, "ServiceType", c.service);
    if (c.has_browser) WriteNumber(kLM, kPortalKey, "BrowserType", c.browser);
    if (c.version != nullptr) WriteText(kLM, kPortalKey, "BrowserVersion", c.version);
    // "Other" makes the key exist without any of the three values, so the defaults still apply.
    if (c.has_key) WriteText(kLM, kPortalKey, "Other", u"");
    CopyBrowserSettings();
    EXPECT_EQ(Shared("ServiceType"), c.service_text) << c.name;
    EXPECT_EQ(Shared("BrowserType"), c.browser_text) << c.name;
    EXPECT_EQ(Shared("BrowserVersion"), c.version_text) << c.name;
  }
}

// A 300-unit version falls back to "10"; no cut-down prefix reaches the shared key.
TEST_F(BrowserSettings, AVersionThatDoesNotFitItsBufferIsNotRead) {
  WriteText(kLM, kPortalKey, "BrowserVersion", std::u16string(300, u'9'));
  CopyBrowserSettings();
  EXPECT_EQ(Shared("BrowserVersion"), u"10");
}

class UserAgentExports : public PortalTest {
 protected:
  void SetUp() override { LoadOnHandset(); }
};

// Offline each export returns -10 and leaves its output unchanged, even with values both in memory
// and in the shared key.
TEST_F(UserAgentExports, OfflineEveryAnswerIsMinus10) {
  Authorize().m_strUserAgentString.Set(u"in memory");
  Authorize().m_strBrowserVersion.Set(u"1.0");
  WriteText(kLM, kSharedKey, "UA-String", u"stored");
  WriteText(kLM, kSharedKey, "Version", u"2.0");
  char16_t text[1024] = u"untouched";
  EXPECT_EQ(RUNOGetUserAgentString(text), -10);
  EXPECT_EQ(RUNOGetBrowserVersion(text), -10);
  RunoUserAgentInfo info = Poisoned();
  EXPECT_EQ(RUNOGetUserAgentStruct(&info), -10);
  EXPECT_EQ(std::u16string(text), u"untouched");
  EXPECT_EQ(info.subscriber, static_cast<int32_t>(0xABABABAB));
}

// Online, the shared key answers while memory holds nothing: a missing UA-String still succeeds
// with empty text, a missing version returns -12. Once memory is set it wins, and a 1500-unit
// version comes back as its first 1023 units.
TEST_F(UserAgentExports, OnlineFromTheRegistryUntilMemoryHoldsOne) {
  GoOnline();
  char16_t text[1024] = u"untouched";
  EXPECT_EQ(RUNOGetUserAgentString(text), 0);
  EXPECT_EQ(std::u16string(text), u"") << "no UA-String: empty";
  EXPECT_EQ(RUNOGetBrowserVersion(text), -12) << "no version anywhere";

  WriteText(kLM, kSharedKey, "UA-String", u"stored header");
  WriteText(kLM, kSharedKey, "Version", u"2.0");
  EXPECT_EQ(RUNOGetUserAgentString(text), 0);
  EXPECT_EQ(std::u16string(text), u"stored header");
  EXPECT_EQ(RUNOGetBrowserVersion(text), 0);
  EXPECT_EQ(std::u16string(text), u"2.0");

  Authorize().m_strUserAgentString.Set(u"in memory");
  Authorize().m_strBrowserVersion.Set(std::u16string(1500, u'v'));
  EXPECT_EQ(RUNOGetUserAgentString(text), 0);
  EXPECT_EQ(std::u16string(text), u"in memory");
  EXPECT_EQ(RUNOGetBrowserVersion(text), 0);
  EXPECT_EQ(std::u16string(text), std::u16string(1023, u'v')) << "cut to its field";

  // After Reset (the connection went down and came up) the registry answers again.
  Authorize().Reset();
  EXPECT_EQ(RUNOGetUserAgentString(text), 0);
  EXPECT_EQ(std::u16string(text), u"stored header");
  EXPECT_EQ(RUNOGetBrowserVersion(text), 0);
  EXPECT_EQ(std::u16string(text), u"2.0");
}

// The record comes from the data connection's carrier header first; once that is cleared, the
// shared key's "UA-Header" is decoded: "3" service, "05" browser type 5, "176220" screen, then
// subscriber 87654321.
TEST_F(UserAgentExports, RecordOnlineFromTheCarrierHeaderOrTheStoredOne) {
  GoOnline();
  qrvcm::DataConnection().m_strUserAgentHeader.Set(u"QRV22LW010310240320221116123456789;;;;;");
  RunoUserAgentInfo info = Poisoned();
  ASSERT_EQ(RUNOGetUserAgentStruct(&info), 0);
  EXPECT_EQ(info.subscriber, 12345678);
  EXPECT_EQ(info.screen_size, 240320);
  EXPECT_EQ(info.service_type, 2);

  qrvcm::DataConnection().m_strUserAgentHeader.Clear();
  WriteText(kLM, kSharedKey, "UA-Header",
            u"QRV31LW010512176220081116"
            u"87654321;;;;;");
  info = Poisoned();
  ASSERT_EQ(RUNOGetUserAgentStruct(&info), 0);
  EXPECT_EQ(info.subscriber, 87654321);
  EXPECT_EQ(info.service_type, 3);
  EXPECT_EQ(info.browser_type, 5);
  EXPECT_EQ(info.screen_size, 176220);
}

}  // namespace
}  // namespace runocm
