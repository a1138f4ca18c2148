// The portal library when its peers misbehave: an authorisation server that answers a byte at a
// time or at great length, and values in the registry of the wrong type or too long for the
// buffer they are read into. The library answers sensibly, writes nothing past a buffer and
// loses nothing it held.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qrvcm/guarded_buffer.h"
#include "runocm/authorization_fixture.h"
#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"
#include "runocm/settings.h"
#include "runocm/stored_login.h"
#include "runocm/user_agent.h"

namespace runocm {
namespace {

using qrvcm::GuardedBuffer;

class AuthServerFaults : public AuthorizationTest {
 protected:
  // Authorises against a server answering as `args` say; the events the client got.
  Events AuthoriseWith(const std::vector<std::string>& args) {
    Serve(args);
    Connected();
    Authorize().TryGATEAuthorize();
    return Finish();
  }
};

TEST_F(AuthServerFaults, AnAnswerByteByByteIsReadOnlyAsFarAsThreeReadsAndChangesNothing) {
  ASSERT_EQ(AuthoriseWith({"--cookie", "RUNO_ID=first; domain=portal.test", "--version", "1.0"}),
            (Events{{RUNO_EVT_AUTHORIZED, 0}}));
  const std::vector<std::string> cookies = CookieLines();

  // Each read takes the one byte that has come: three reads give "HTT", which has no status.
  EXPECT_EQ(AuthoriseWith({"--trickle-ms", "100", "--cookie", "RUNO_ID=second; domain=portal.test",
                           "--version", "2.0"}),
            (Events{{RUNO_EVT_AUTH_FAILED, RUNOCM_ERROR_UNKNOWN_STATUS}}));
  EXPECT_EQ(Authorize().GetCurState(), ST_CONNECTED) << "a failed answer changes no state";
  EXPECT_EQ(Authorize().m_strCookie.Get(), u"RUNO_ID=first; domain=portal.test");
  EXPECT_EQ(Authorize().m_strBrowserVersion.Get(), u"1.0");
  EXPECT_EQ(SharedText("Version"), u"1.0");
  EXPECT_EQ(CookieLines(), cookies);

  // The same server answering at once authorises again.
  EXPECT_EQ(AuthoriseWith({"--cookie", "RUNO_ID=third; domain=portal.test", "--version", "3.0"}),
            (Events{{RUNO_EVT_AUTHORIZED, 0}}));
  EXPECT_EQ(Authorize().m_strBrowserVersion.Get(), u"3.0");
}

TEST_F(AuthServerFaults, A100KilobyteAnswerIsReadTo1023BytesAndAuthorises) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::u16string cookie;   // the last cookie kept
    std::u16string version;  // the version taken
  } const cases[] = {
      {"headers, then 100 KB of body",
       {"--cookie", "RUNO_ID=big; domain=portal.test", "--version", "4.0", "--body-bytes",
        "102400"},
       u"RUNO_ID=big; domain=portal.test",
       u"4.0"},
      // The cookie's value has no CR within the bytes read: it runs to their end, and the field
      // keeps its first 255 units; the version after it is never read.
      {"a cookie longer than the answer read",
       {"--cookie", "LONG=" + std::string(5000, 'v'), "--version", "5.0", "--body-bytes", "102400"},
       u"LONG=" + std::u16string(250, u'v'),
       u"4.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AuthoriseWith(c.args), (Events{{RUNO_EVT_AUTHORIZED, 0}}));
    EXPECT_EQ(Authorize().GetCurState(), ST_AUTHORIZED);
    EXPECT_EQ(Authorize().m_strCookie.Get(), c.cookie);
    EXPECT_EQ(Authorize().m_strBrowserVersion.Get(), c.version);
  }
  // The long value's token went to the internet layer cut, not refused whole.
  bool long_cookie = false;
  for (const std::string& line : CookieLines())
    long_cookie |= line.find("LONG=vvv") != std::string::npos;
  EXPECT_TRUE(long_cookie);
}

// Values of the wrong registry type, or longer than their buffer, read by the portal library:
// each row writes one value, runs the export that reads it into guarded outputs, and compares.
class RegistryFaults : public PortalTest {
 protected:
  void SetUp() override {
    LoadOnHandset();
    GoOnline();
  }
};

struct Reading {
  int32_t result = -99;
  std::u16string text;
  bool guards_intact = false;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
  return out << "{" << r.result << ", \"" << std::string(r.text.begin(), r.text.end()) << "\", "
             << (r.guards_intact ? "guards intact" : "WRITTEN PAST THE BUFFER") << "}";
}

std::u16string Decimal(uint32_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

Reading SharedBrowserSettings() {
  CopyBrowserSettings();
  Reading r{0, {}, true};
  for (const char* name : {"ServiceType", "BrowserType", "BrowserVersion"}) {
    char16_t buffer[1100] = {};
    ReadText(kLM, kSharedKey, name, buffer, sizeof buffer);
    r.text += std::u16string(buffer) + u"|";
  }
  return r;
}

// A text export into a guarded buffer of `capacity` units.
Reading TextExport(int32_t (*call)(char16_t*), size_t capacity) {
  GuardedBuffer<char16_t> text(capacity);
  Reading r;
  r.result = call(text.data());
  r.text = text.Untouched() ? u"(untouched)" : text.Text();
  r.guards_intact = text.GuardsIntact();
  return r;
}

Reading UserAgentString() { return TextExport(RUNOGetUserAgentString, 1024); }
Reading BrowserVersion() { return TextExport(RUNOGetBrowserVersion, 1024); }

Reading LoginId() {
  GuardedBuffer<char16_t> id(1024), password(1024);
  Reading r;
  r.result = RUNOGetLoginInfo(id.data(), password.data());
  r.text = id.Untouched() ? u"(untouched)" : id.Text() + u"|" + password.Text();
  r.guards_intact = id.GuardsIntact() && password.GuardsIntact();
  return r;
}

Reading MinNo() {
  qrvcm::ModemChannel().m_strMin.Clear();  // the carrier library reads "DeviceMinNo" too
  return TextExport(RUNOGetMinNo, 256);
}

Reading Location() {
  GuardedBuffer<QrvLocation> location(1);
  Reading r;
  r.result = RUNOGetLocation(location.data());  // online: the carrier library's zeros
  const QrvLocation& l = *location;
  for (uint32_t v : {l.sid, l.nid, l.reg_zone, l.base_id, l.pilot_pn}) r.text += Decimal(v) + u",";
  r.guards_intact = location.GuardsIntact();
  return r;
}

Reading UserAgentRecord() {
  GuardedBuffer<RunoUserAgentInfo> info(1, 0xAB);
  Reading r;
  r.result = RUNOGetUserAgentStruct(info.data());
  const RunoUserAgentInfo& i = *info;
  r.text = Decimal(static_cast<uint32_t>(i.service_type)) + u"," +
           Decimal(static_cast<uint32_t>(i.screen_size)) + u"," + Decimal(i.padding) + u"," +
           Decimal(static_cast<uint32_t>(i.reserved));
  r.guards_intact = info.GuardsIntact();
  return r;
}

TEST_F(RegistryFaults, ValuesOfTheWrongTypeOrTooLongAreAnsweredSensibly) {
  const std::u16string k1023 = std::u16string(1023, u'u');  // 2048 bytes with its NUL: fits
  const std::u16string k1024 = std::u16string(1024, u'u');  // 2050 bytes: not read
  const std::u16string k255 = std::u16string(255, u'v');    // 512 bytes with its NUL: fits
  const std::u16string k256 = std::u16string(256, u'v');    // 514 bytes: not read
  std::u16string encoded_1020;                              // Base64 of "abc" 255 times: 1020 units
  for (int i = 0; i < 255; ++i) encoded_1020 += u"YWJj";
  const uint32_t kAB = 0x00420041;  // as text: "AB"
  const uint32_t kQR = 0x00520051;  // as text: "QR", Base64 of the one byte "A"
  const uint32_t untouched = 0xABABABAB;
  struct Row {
    const char* name;
    std::function<void()> write;
    std::function<Reading()> read;
    Reading expected;
  } const rows[] = {
      // SOFTWARE\RUNOCM, numbers read as numbers, a text as text.
      {"ServiceType and BrowserType as one-unit texts: their bytes are the numbers",
       [] {
         WriteText(kLM, kPortalKey, "ServiceType", u"7");
         WriteText(kLM, kPortalKey, "BrowserType", u"5");
         WriteNumber(kLM, kPortalKey, "BrowserVersion", kAB);
       },
       SharedBrowserSettings,
       {0, u"55|53|AB|", true}},
      {"ServiceType and BrowserType as longer texts: not read",
       [&] {
         WriteText(kLM, kPortalKey, "ServiceType", u"77");
         WriteText(kLM, kPortalKey, "BrowserType", k256);
         WriteText(kLM, kPortalKey, "BrowserVersion", k255);
       },
       SharedBrowserSettings,
       {0, u"2|03|" + k255 + u"|", true}},
      // Software\Norvel\QRVCM, as the portal library reads it.
      {"UA-String of 1023 units fills the caller's 1024",
       [&] { WriteText(kLM, kSharedKey, "UA-String", k1023); },
       UserAgentString,
       {0, k1023, true}},
      {"UA-String of 1024 units: not read",
       [&] { WriteText(kLM, kSharedKey, "UA-String", k1024); },
       UserAgentString,
       {0, u"", true}},
      {"UA-String as a number",
       [&] { WriteNumber(kLM, kSharedKey, "UA-String", kAB); },
       UserAgentString,
       {0, u"AB", true}},
      {"Version of 255 units",
       [&] { WriteText(kLM, kSharedKey, "Version", k255); },
       BrowserVersion,
       {0, k255, true}},
      {"Version of 256 units: as missing",
       [&] { WriteText(kLM, kSharedKey, "Version", k256); },
       BrowserVersion,
       {-12, u"(untouched)", true}},
      {"Version as a number",
       [&] { WriteNumber(kLM, kSharedKey, "Version", kAB); },
       BrowserVersion,
       {0, u"AB", true}},
      {"a stored login as numbers: decoded as the text they are",
       [&] {
         WriteNumber(kLM, kSharedKey, "RUNOID", kQR);
         WriteNumber(kLM, kSharedKey, "RUNOPWD", kQR);
       },
       LoginId,
       {0, DecodeLogin(u"QR") + u"|" + DecodeLogin(u"QR"), true}},
      {"a stored login of 1020 units decodes within the caller's 1024",
       [&] {
         WriteText(kLM, kSharedKey, "RUNOID", encoded_1020);
         WriteText(kLM, kSharedKey, "RUNOPWD", encoded_1020);
       },
       LoginId,
       {0, DecodeLogin(encoded_1020) + u"|" + DecodeLogin(encoded_1020), true}},
      {"a stored login beyond its 2048 bytes: as missing",
       [&] {
         WriteText(kLM, kSharedKey, "RUNOID", k1024);
         WriteText(kLM, kSharedKey, "RUNOPWD", u"cGFzcw==");
       },
       LoginId,
       {-10, u"(untouched)", true}},
      {"DeviceMinNo as a number",
       [&] { WriteNumber(kLM, kSharedKey, "DeviceMinNo", kQR); },
       MinNo,
       {0, u"A", true}},
      {"DeviceMinNo beyond its 512 bytes: no number",
       [&] { WriteText(kLM, kSharedKey, "DeviceMinNo", k256); },
       MinNo,
       {0, u"", true}},
      {"location values as texts: one unit is its number, more are not read",
       [] {
         WriteText(kLM, kSharedKey, "dwSID", u"7");
         WriteText(kLM, kSharedKey, "dwNID", u"77");
         WriteNumber(kLM, kSharedKey, "dwRegZone", 3);
         WriteText(kLM, kSharedKey, "dwBaseID", u"");
         WriteNumber(kLM, kSharedKey, "dwPilotPn", 5);
       },
       Location,
       {0, u"55,0,3,0,5,", true}},
      // No header in memory: the stored one (512 bytes) is decoded, or nothing when too long.
      // No header in memory and the stored one too long for every reader of it: a record of
      // zeros, its padding and reserved field untouched.
      {"UA-Header beyond its buffers",
       [&] {
         qrvcm::DataConnection().m_strUserAgentHeader.Clear();
         WriteText(kLM, kSharedKey, "UA-Header", k1024);
       },
       UserAgentRecord,
       {0, u"0,0,171," + Decimal(untouched), true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.write();
    EXPECT_EQ(row.read(), row.expected);
  }
}

}  // namespace
}  // namespace runocm
