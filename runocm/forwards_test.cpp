// The forwards: QRVCM's results and the codes they become, as a table over every code QRVCM
// has, and the same forwards through the real carrier library on a handset.
#include "runocm/forwards.h"

#include <gtest/gtest.h>

#include "handset/orblib/phone_settings.h"
#include "platform/power_status.h"
#include "qrvcm/settings_registry.h"
#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"

namespace runocm {
namespace {

// Each row gives one QRVCM code and what every forward must return for it. The last row, 1, is
// none of the named codes, so it shows the default branch of each forward: 0 from the offline and
// modem-config forwards, -12 from the antenna and battery forwards, and 0 as the truth value.
TEST(Forwards, QrvcmResultsAndTheCodesTheyBecome) {
  struct Case {
    int32_t qrvcm;
    int32_t online_or_statistics;
    int32_t antenna;
    int32_t battery;
    int32_t modem_config;
    int32_t truth;  // RUNOCheckNoSVC, RUNOIsPhoneActive
  } cases[] = {
      {QRV_OK, 0, 0, 0, 0, 1},
      {QRV_ERR_ARGUMENT, 0, -12, -12, -1, 0},
      {QRV_ERR_MODEM, 0, -12, -12, 0, 0},
      {QRV_ERR_NO_VALUE, 0, -3, -12, 0, 0},
      {QRV_ERR_NO, 0, -12, -12, 0, 0},
      {QRV_ERR_BUSY, 0, -12, -12, 0, 0},
      {QRV_ERR_ONLINE, 0, -12, -12, 0, 0},
      {QRV_ERR_OFFLINE, -10, -12, -12, 0, 0},
      {QRV_ERR_RESERVED, 0, -12, -12, 0, 0},
      {QRV_ERR_BATTERY, 0, -12, -12, 0, 0},
      {1, 0, -12, -12, 0, 0},
  };
  // The QRVCM code is streamed with each expectation, so a failing check names its row.
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowOffline(c.qrvcm), c.online_or_statistics) << c.qrvcm;
    EXPECT_EQ(NarrowAntennaLevel(c.qrvcm), c.antenna) << c.qrvcm;
    EXPECT_EQ(NarrowBatteryLevel(c.qrvcm), c.battery) << c.qrvcm;
    EXPECT_EQ(NarrowModemConfig(c.qrvcm), c.modem_config) << c.qrvcm;
    EXPECT_EQ(TruthOf(c.qrvcm), c.truth) << c.qrvcm;
  }
}

// SetUp builds a fresh handset and loads both libraries on it, and PortalTest's TearDown destroys
// them, so no library state carries over between tests.
class ForwardsOnAHandset : public PortalTest {
 protected:
  void SetUp() override { LoadOnHandset(); }
};

// No connect call has been made, so QRVCM reports offline: both online-only queries come back -10
// through NarrowOffline, while the antenna query still answers 0.
TEST_F(ForwardsOnAHandset, AnswersOfTheCarrierLibraryNarrowed) {
  EXPECT_EQ(RUNOIsOnline(), -10) << "before any connect call";
  uint32_t first = 1, second = 2;
  EXPECT_EQ(RUNOGetStatistics(&first, &second), -10);
  uint32_t level = 0;
  EXPECT_EQ(RUNOGetAntenaLevel(&level), 0);
  EXPECT_EQ(level, 7u) << "offline without a modem QRVCM reports 7";

  // The platform's power status is what QRVCM reads. With the high flag and 57, the forward passes
  // 0 and the percentage through. With no battery, QRVCM fails and the forward's kQueryFailed is
  // -12 as well.
  ASSERT_EQ(platform::WritePowerStatus({platform::kBatteryFlagHigh, 57}), platform::Result::kOk);
  uint32_t percent = 0;
  EXPECT_EQ(RUNOGetBatteryLevel(&percent), 0);
  EXPECT_EQ(percent, 57u);
  ASSERT_EQ(platform::WritePowerStatus({platform::kBatteryFlagNoBattery, 255}),
            platform::Result::kOk);
  EXPECT_EQ(RUNOGetBatteryLevel(&percent), -12) << "QRVCM's -12 stays -12";

  EXPECT_EQ(RUNOCheckNoSVC(), 1) << "QRVCM's 0 (service) is 1";
  // Marking the handset phone as without service makes QrvCheckNoSVC answer -4, which TruthOf
  // turns into 0.
  handset::PhoneSettings phone;
  phone.no_service = true;
  SetPhone(phone);
  EXPECT_EQ(RUNOCheckNoSVC(), 0) << "QRVCM's -4 is 0";

  EXPECT_EQ(RUNOIsPhoneActive(), 0) << "no phone status: QRVCM's -4";
  // Writing a Status value under the phone-state key lets QrvIsPhoneActive answer 0, which becomes
  // 1.
  qrvcm::WriteNumber(qrvcm::kLM, qrvcm::kPhoneStateKey, "Status", 0);
  EXPECT_EQ(RUNOIsPhoneActive(), 1);
}

TEST_F(ForwardsOnAHandset, OnlineAndItsStatistics) {
  // GoOnline blocks until the handset connection is up and hands it to the carrier library, so
  // QRVCM's 0 passes through both calls unchanged.
  GoOnline();
  EXPECT_EQ(RUNOIsOnline(), 0);
  uint32_t first = 0, second = 0;
  EXPECT_EQ(RUNOGetStatistics(&first, &second), 0);
}

TEST_F(ForwardsOnAHandset, SetModemConfigPrefixesTheManualZero) {
  // The seven arguments arrive with auto_find 0 put in front of them; reading the stored settings
  // back checks that each one landed in its own field.
  ASSERT_EQ(RUNOSetModemConfig(u"USB Modem", u"cdma", 0, 115200, u"1501", u"nai@qrv", u"secret"),
            0);
  qrvcm::ModemConfig c = qrvcm::ReadModemConfig();
  EXPECT_EQ(c.auto_find, 0) << "the leading 0 is the manual configuration";
  EXPECT_EQ(std::u16string(c.device), u"USB Modem");
  EXPECT_EQ(std::u16string(c.type), u"cdma");
  EXPECT_EQ(c.baud_rate, 115200u);
  EXPECT_EQ(std::u16string(c.dial), u"1501");
  EXPECT_EQ(std::u16string(c.nai), u"nai@qrv");
  EXPECT_EQ(std::u16string(c.password), u"secret");

  // The manual settings incomplete: QRVCM's -1 passes.
  EXPECT_EQ(RUNOSetModemConfig(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), -1);

  // auto_find starts at -1, so reading 0 proves it was written. reserved is expected back as 1
  // even though 0 was passed to the set call.
  int32_t auto_find = -1, reserved = 0;
  uint32_t baud = 0;
  // Each text buffer is 256 units, the size RUNOGetModemConfig writes into.
  char16_t device[256], type[256], dial[256], nai[256], password[256];
  EXPECT_EQ(RUNOGetModemConfig(&auto_find, device, type, &reserved, &baud, dial, nai, password), 0);
  EXPECT_EQ(auto_find, 0);
  EXPECT_EQ(reserved, 1);
}

TEST_F(ForwardsOnAHandset, SetModemConfig2PassesAllEight) {
  ASSERT_EQ(RUNOSetModemConfig2(0, u"Serial", u"gsm", 0, 9600, u"777", u"n", u"p"), 0);
  qrvcm::ModemConfig c = qrvcm::ReadModemConfig();
  EXPECT_EQ(c.auto_find, 0);
  EXPECT_EQ(std::u16string(c.device), u"Serial");
  EXPECT_EQ(c.baud_rate, 9600u);
  EXPECT_EQ(std::u16string(c.dial), u"777");
  // With auto_find 1 and null texts the call still answers 0, unlike the manual call with nulls,
  // and the stored settings switch to automatic.
  EXPECT_EQ(RUNOSetModemConfig2(1, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qrvcm::ReadModemConfig().auto_find, 1);
}

TEST_F(ForwardsOnAHandset, AppKindAndVersionIsCutToItsFieldWithTheTerminatorKept) {
  EXPECT_EQ(RUNOSetAppKindNVersion(u"game 1.2"), 0);
  EXPECT_EQ(Authorize().m_strAppKindNVersion.Get(), u"game 1.2");
  // 400 units are cut to the field: 127 units stay, plus the NUL. A null pointer afterwards
  // empties the field and still answers 0.
  std::u16string long_text(400, u'a');
  EXPECT_EQ(RUNOSetAppKindNVersion(long_text.c_str()), 0);
  EXPECT_EQ(Authorize().m_strAppKindNVersion.Get(), std::u16string(127, u'a'));
  EXPECT_EQ(RUNOSetAppKindNVersion(nullptr), 0);
  EXPECT_TRUE(Authorize().m_strAppKindNVersion.Empty());
}

}  // namespace
}  // namespace runocm
