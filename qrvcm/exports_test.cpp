// The small exports, against a real handset: its registry, its power status and its telephony
// library's settings.
#include <gtest/gtest.h>

#include "platform/power_status.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/library_fixture.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

class SmallExports : public LibraryTest {
 protected:
  // The handset is set up before Load, so the library is loaded against it.
  void SetUp() override {
    UseHandset();
    Load();
  }
};

// With no connect yet, every connection-dependent export reports offline or idle. The two exports
// that never check anything still answer QRV_OK.
TEST_F(SmallExports, BeforeAnyConnect) {
  EXPECT_EQ(QrvIsOnline(), QRV_ERR_OFFLINE);
  EXPECT_EQ(QrvGetCurState(), CS_IDLE);
  EXPECT_EQ(QrvIsWlanConnection(), QRV_OK);
  EXPECT_EQ(QrvGetProxyInfo(), QRV_OK);
  uint32_t first = 1, second = 2;
  EXPECT_EQ(QrvGetStatistics(&first, &second), QRV_ERR_OFFLINE);
  EXPECT_EQ(QrvDisconnect(), QRV_ERR_OFFLINE);
}

TEST_F(SmallExports, BatteryLevel) {
  struct Case {
    uint8_t flag;
    uint8_t percent;
    uint32_t stored;
    int32_t result;
  } cases[] = {
      {platform::kBatteryFlagCharging, 20, 100, QRV_OK},
      {platform::kBatteryFlagCharging | platform::kBatteryFlagLow, 255, 100, QRV_OK},
      {platform::kBatteryFlagHigh, 57, 57, QRV_OK},
      {platform::kBatteryFlagHigh, 100, 100, QRV_OK},
      {platform::kBatteryFlagCritical, 0, 0, QRV_OK},
      {platform::kBatteryFlagNoBattery, 255, 255, QRV_ERR_BATTERY},
      // The flag's own "unknown" (255) has the charging bit: it reads as charging.
      {platform::kBatteryUnknown, 255, 100, QRV_OK},
      {platform::kBatteryFlagHigh, 255, 255, QRV_ERR_BATTERY},
  };
  // Starting percent at 12345 shows what the export wrote. Failed cases still store 255, because
  // the percentage is written before its range check. Charging forces 100 even when the low flag
  // is set and the percentage is 255.
  for (const Case& c : cases) {
    ASSERT_EQ(platform::WritePowerStatus({c.flag, c.percent}), platform::Result::kOk);
    uint32_t percent = 12345;
    EXPECT_EQ(QrvGetBatteryLevel(&percent), c.result) << int{c.flag} << "/" << int{c.percent};
    EXPECT_EQ(percent, c.stored) << int{c.flag} << "/" << int{c.percent};
  }
}

// No power status has been written before this call, yet the export answers QRV_OK with 100.
TEST_F(SmallExports, BatteryLevelOfAHandsetThatNeverSetOneIsFull) {
  uint32_t percent = 0;
  EXPECT_EQ(QrvGetBatteryLevel(&percent), QRV_OK);
  EXPECT_EQ(percent, 100u);
}

// Both exports answer QRV_OK for yes. Only bit 0x10 of "Status" matters: 0xFFFFFFEF has every
// other bit and reads active, while 0x30 includes 0x10 and reads not active.
TEST_F(SmallExports, NoServiceAndPhoneActiveAnswerZeroForYes) {
  EXPECT_EQ(QrvCheckNoSVC(), QRV_OK) << "a handset with no phone settings has service";
  handset::PhoneSettings phone;
  phone.no_service = true;
  SetPhone(phone);
  EXPECT_EQ(QrvCheckNoSVC(), QRV_ERR_NO);
  phone.no_service = false;
  SetPhone(phone);
  EXPECT_EQ(QrvCheckNoSVC(), QRV_OK);

  EXPECT_EQ(QrvIsPhoneActive(), QRV_ERR_NO) << "no \"Status\": not active";
  struct Case {
    uint32_t status;
    int32_t result;
  } cases[] = {
      {0, QRV_OK}, {0x10, QRV_ERR_NO}, {0x1000, QRV_OK}, {0xFFFFFFEF, QRV_OK}, {0x30, QRV_ERR_NO}};
  for (const Case& c : cases) {
    WriteNumber(kLM, kPhoneStateKey, "Status", c.status);
    EXPECT_EQ(QrvIsPhoneActive(), c.result) << std::hex << c.status;
  }
}

// A header is held both in memory and in the registry. Offline, the export still fails before
// reading either and leaves "untouched" in the buffer.
TEST_F(SmallExports, UserAgentHeaderNeedsTheConnection) {
  DataConnection().m_strUserAgentHeader.Set(u"QRV22LW01031024032022111612345678;;;;;");
  WriteText(kLM, kQrvcmKey, "UA-Header", u"stored");
  char16_t header[256] = u"untouched";
  EXPECT_EQ(QrvGetUserAgentHeader(header), QRV_ERR_OFFLINE);
  EXPECT_EQ(std::u16string(header), u"untouched");
}

// Null and empty texts each take their own default: "ISP" with an empty connection keeps "ISP" but
// gets "QRVCM".
TEST_F(SmallExports, InternetSettingAndProxyAreKeptInMemory) {
  struct Case {
    const char16_t* name;
    const char16_t* connection;
    std::u16string kept_name;
    std::u16string kept_connection;
  } cases[] = {{u"ISP", u"GPRS", u"ISP", u"GPRS"},
               {u"", u"", u"QRV PDA", u"QRVCM"},
               {nullptr, nullptr, u"QRV PDA", u"QRVCM"},
               {u"ISP", u"", u"ISP", u"QRVCM"}};
  for (const Case& c : cases) {
    EXPECT_EQ(QrvSetInternetSettingInfo(c.name, c.connection), QRV_OK);
    EXPECT_EQ(DataConnection().m_strSettingName.Get(), c.kept_name);
    EXPECT_EQ(DataConnection().m_strSettingConnection.Get(), c.kept_connection);
  }

  EXPECT_EQ(QrvSetProxyInfo(1, u"proxy.example", u"8080"), QRV_OK);
  EXPECT_EQ(DataConnection().m_nProxy.load(), 1);
  EXPECT_EQ(DataConnection().m_strProxyHost.Get(), u"proxy.example");
  EXPECT_EQ(DataConnection().m_strProxyPort.Get(), u"8080");
  // Proxy 7 is stored as 1, and null host and port take their defaults. With proxy 0 below, the
  // caller's host and port are dropped.
  EXPECT_EQ(QrvSetProxyInfo(7, nullptr, nullptr), QRV_OK);
  EXPECT_EQ(DataConnection().m_nProxy.load(), 1);
  EXPECT_EQ(DataConnection().m_strProxyPort.Get(), u"7060");
  EXPECT_FALSE(DataConnection().m_strProxyHost.Empty());
  EXPECT_EQ(QrvSetProxyInfo(0, u"proxy.example", u"8080"), QRV_OK);
  EXPECT_EQ(DataConnection().m_nProxy.load(), 0);
  EXPECT_NE(DataConnection().m_strProxyHost.Get(), u"proxy.example");
  EXPECT_EQ(DataConnection().m_strProxyPort.Get(), u"1159");
}

// A caller text of 400 units is kept as its first 255.
TEST_F(SmallExports, CallerTextsAreTakenNoFurtherThanAField) {
  std::u16string long_name(400, u'n');
  EXPECT_EQ(QrvSetInternetSettingInfo(long_name.c_str(), u"x"), QRV_OK);
  EXPECT_EQ(DataConnection().m_strSettingName.Get(), std::u16string(255, u'n'));
}

// Offline, the level query still succeeds with level 7, while location, number and time each fail
// with their own code.
TEST_F(SmallExports, ModemQueriesFailAsWithoutAModem) {
  uint32_t level = 0;
  EXPECT_EQ(QrvGetAntennaLevel(&level), QRV_OK);
  EXPECT_EQ(level, 7u) << "offline, a failed query reports level 7";
  QrvLocation location{};
  EXPECT_EQ(QrvGetLocation(&location), QRV_ERR_MODEM);
  char16_t number[256] = u"";
  EXPECT_EQ(QrvGetMinNo(number), QRV_ERR_MODEM);
  QrvSystemTime time{};
  EXPECT_EQ(QrvGetCurrentTime(&time), QRV_ERR_NO_VALUE);
}

}  // namespace
}  // namespace qrvcm
