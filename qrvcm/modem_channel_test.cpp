// The command channel against the handset's modem on a pseudo-terminal: the four exchanges
// through the exports, the replies the modem can be told to give, and when the port is closed
// (the modem sees each close of its terminal).
#include "qrvcm/modem_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "handset/modem/pty_modem.h"
#include "qrvcm/base64.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/model_code.h"
#include "qrvcm/modem_fixture.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

// Widens each char to one unit, which matches what the channel keeps for the ASCII digits used
// here.
std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string StoredText(std::string_view name) {
  char16_t buffer[256] = {};
  // "(missing)" lets a test tell a value that was never written from an empty one.
  if (!ReadText(kLM, kQrvcmKey, name, buffer, sizeof buffer)) return u"(missing)";
  return buffer;
}

uint32_t StoredNumber(std::string_view name) {
  // Starts at 0xDEAD so a read that writes nothing shows as a mismatch rather than a zero.
  uint32_t value = 0xDEAD;
  ReadNumber(kLM, kQrvcmKey, name, &value);
  return value;
}

class ModemChannelTest : public ModemTest {};

TEST_F(ModemChannelTest, SubscriberNumberIsNormalisedStoredAndThePortClosed) {
  // "0101234567" gains a 0 after "010" to give 01001234567; a lower-case reply still parses; the
  // 13-digit number reaches the caller whole while the MIN and "DeviceMinNo" keep its first 11
  // digits; "01" is kept as it is.
  struct Case {
    std::string subscriber;
    bool lower_case;
    std::u16string number;  // what the caller gets
    std::string min;        // what the channel keeps, and "DeviceMinNo" holds
  } const cases[] = {
      {"0101234567", false, u"01001234567", "01001234567"},
      {"1012345678", true, u"01012345678", "01012345678"},
      {"01012345678", false, u"01012345678", "01012345678"},
      {"0101234567890", false, u"0101234567890", "01012345678"},
      {"01", false, u"01", "01"},
  };
  // The modem reports each close of its terminal, so case n waits for the nth "closed" event.
  size_t closes = 0;
  for (const Case& c : cases) {
    settings_.subscriber = c.subscriber;
    settings_.lower_case = c.lower_case;
    // An empty edit only saves settings_, already changed above, so the modem answers the next
    // command with them.
    Change([](handset::ModemSettings*) {});
    char16_t number[256] = u"untouched";
    ASSERT_EQ(QrvGetMinNo(number), QRV_OK) << c.subscriber;
    EXPECT_EQ(std::u16string(number), c.number) << c.subscriber;
    EXPECT_EQ(ModemChannel().m_strMin.Get(), Wide(c.min)) << c.subscriber;
    EXPECT_EQ(StoredText("DeviceMinNo"), Wide(base64::Encode(c.min))) << c.subscriber;
    EXPECT_TRUE(modem_.WaitForEvent("closed", ++closes, 2000)) << c.subscriber;
    EXPECT_FALSE(ModemChannel().PortOpen());
  }
}

TEST_F(ModemChannelTest, LevelIsMappedToBarsAndThePortClosed) {
  struct Case {
    int dbm;
    uint32_t level;
  } const cases[] = {{-74, 7}, {-75, 6}, {-79, 6}, {-80, 5}, {-104, 1}, {-105, 0}};
  size_t closes = 0;
  for (const Case& c : cases) {
    settings_.level = c.dbm;
    // Alternates the reply's case from one case to the next.
    settings_.lower_case = closes % 2 == 1;
    Change([](handset::ModemSettings*) {});
    uint32_t level = 99;
    EXPECT_EQ(QrvGetAntennaLevel(&level), QRV_OK) << c.dbm;
    EXPECT_EQ(level, c.level) << c.dbm;
    EXPECT_TRUE(modem_.WaitForEvent("closed", ++closes, 2000)) << c.dbm;
  }
}

TEST_F(ModemChannelTest, LocationKeepsThePortOpenAndFailsWithoutItsLastCarriageReturn) {
  // Attach took the stored command channel and knows no port name: the location is asked there.
  ASSERT_TRUE(ModemChannel().m_strPortName.Empty());
  Change([](handset::ModemSettings* s) { s->lower_case = true; });
  QrvLocation location{};
  ASSERT_EQ(QrvGetLocation(&location), QRV_OK);
  const QrvLocation expected{2177, 34, 5, 1234, 300};
  EXPECT_EQ(std::memcmp(&location, &expected, sizeof location), 0);
  const char* names[] = {"dwSID", "dwNID", "dwRegZone", "dwBaseID", "dwPilotPn"};
  const uint32_t values[] = {2177, 34, 5, 1234, 300};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(StoredNumber(names[i]), values[i]) << names[i];
  EXPECT_TRUE(ModemChannel().PortOpen());

  // Without its last carriage return the reply fails, yet the four fields before pilot_pn already
  // reached the caller.
  Change([](handset::ModemSettings* s) {
    s->lower_case = false;
    s->no_cr_after_pilot_pn = true;
    s->sid = 1;
    s->nid = 2;
    s->reg_zone = 3;
    s->base_id = 4;
    s->pilot_pn = 5;
  });
  QrvLocation cut{90, 91, 92, 93, 94};
  EXPECT_EQ(QrvGetLocation(&cut), QRV_ERR_MODEM);
  // pilot_pn keeps the caller's 94 because its field failed.
  const QrvLocation four_written{1, 2, 3, 4, 94};
  EXPECT_EQ(std::memcmp(&cut, &four_written, sizeof cut), 0);
  // The stored values and the channel's location stay those of the first, successful call.
  EXPECT_EQ(StoredNumber("dwSID"), 2177u) << "a failed reply writes nothing";
  EXPECT_EQ(ModemChannel().Location().sid, 2177u);
  EXPECT_TRUE(ModemChannel().PortOpen());
  // The location exchange leaves the port open, so the second exchange reuses it.
  EXPECT_EQ(modem_.CountEvents("opened"), 1u) << "both exchanges on one open";
  EXPECT_EQ(modem_.CountEvents("closed"), 0u);

  // The level exchange after it runs on the open port and then closes it.
  uint32_t level = 0;
  EXPECT_EQ(QrvGetAntennaLevel(&level), QRV_OK);
  EXPECT_EQ(level, 5u);
  // The level exchange runs on the port the location left open, then closes it: still one open.
  EXPECT_TRUE(modem_.WaitForEvent("closed", 1, 2000));
  EXPECT_EQ(modem_.CountEvents("opened"), 1u);
}

TEST_F(ModemChannelTest, TimeWithAndWithoutItsComma) {
  QrvSystemTime time{};
  ASSERT_EQ(QrvGetCurrentTime(&time), QRV_OK);
  // The fixture's time text 20261213061715 gives 2026, 12, 13, 06, 17, 15; the third and last
  // fields stay 0.
  const QrvSystemTime expected{2026, 12, 0, 13, 6, 17, 15, 0};
  EXPECT_EQ(std::memcmp(&time, &expected, sizeof time), 0);
  EXPECT_TRUE(modem_.WaitForEvent("closed", 1, 2000));

  Change([](handset::ModemSettings* s) { s->no_comma_after_time_tag = true; });
  // Filled with ones so the test sees that the call still returns QRV_OK and the struct comes back
  // all zero.
  QrvSystemTime none{1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(QrvGetCurrentTime(&none), QRV_OK);
  const QrvSystemTime zeros{};
  EXPECT_EQ(std::memcmp(&none, &zeros, sizeof none), 0);
  EXPECT_TRUE(modem_.WaitForEvent("closed", 2, 2000));
}

TEST_F(ModemChannelTest, SilentAndGarbageRepliesFailAndCloseThePort) {
  Change([](handset::ModemSettings* s) { s->silent = true; });
  auto start = std::chrono::steady_clock::now();
  char16_t number[256] = u"untouched";
  // A silent modem fails after the one quarter-second read; neither the caller's buffer nor
  // "DeviceMinNo" is written.
  EXPECT_EQ(QrvGetMinNo(number), QRV_ERR_MODEM);
  // One read after a quarter second, never a wait for the reply (a loose bound).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(std::u16string(number), u"untouched");
  EXPECT_EQ(StoredText("DeviceMinNo"), u"(missing)");
  EXPECT_TRUE(modem_.WaitForEvent("closed", 1, 2000));

  Change([](handset::ModemSettings* s) {
    s->silent = false;
    s->garbage = true;
  });
  uint32_t level = 0;
  EXPECT_EQ(QrvGetAntennaLevel(&level), QRV_OK);
  EXPECT_EQ(level, 7u) << "offline, a failed level reads 7";
  QrvSystemTime time{};
  EXPECT_EQ(QrvGetCurrentTime(&time), QRV_ERR_NO_VALUE);
  // Three closes in all: the number, level and time exchanges each close the port.
  EXPECT_TRUE(modem_.WaitForEvent("closed", 3, 2000));
}

TEST_F(ModemChannelTest, LateOkIsParsedAsFarAsItCameAndFails) {
  // The OK arrives at 700 ms, after the single read at 250 ms, so the reply lacks it and the
  // exchange fails with m_strMin left empty.
  Change([](handset::ModemSettings* s) { s->late_ok_ms = 700; });
  char16_t number[256] = u"untouched";
  EXPECT_EQ(QrvGetMinNo(number), QRV_ERR_MODEM);
  EXPECT_EQ(std::u16string(number), u"untouched");
  EXPECT_TRUE(ModemChannel().m_strMin.Empty());
  EXPECT_TRUE(modem_.WaitForEvent("closed", 1, 2000));
}

TEST_F(ModemChannelTest, AfterTheCleanUpTheLocationIsAskedOnTheCommandChannel) {
  ModemChannel().m_strPortName.Set(u"COM7:");
  QrvLocation location{};
  ASSERT_EQ(QrvGetLocation(&location), QRV_OK);
  // Reset clears the port name and the location and closes the port on model code 1, so the next
  // location exchange reopens on "COM7:".
  ModemChannel().Reset();  // what the connection's going down does
  EXPECT_TRUE(ModemChannel().m_strPortName.Empty());
  EXPECT_EQ(ModemChannel().Location().sid, 0u);
  EXPECT_TRUE(modem_.WaitForEvent("closed", 1, 2000));
  Change([](handset::ModemSettings* s) { s->sid = 4095; });
  ASSERT_EQ(QrvGetLocation(&location), QRV_OK);
  EXPECT_EQ(location.sid, 4095u);
  EXPECT_EQ(ModemChannel().Location().sid, 4095u);
}

TEST_F(ModemChannelTest, TelephonyModelsNeverCloseThePort) {
  // Model code 13 makes ClosePort, and so Reset, do nothing.
  SetModelCode(13);
  QrvLocation location{};
  ASSERT_EQ(QrvGetLocation(&location), QRV_OK);
  ModemChannel().ClosePort();
  ModemChannel().Reset();
  EXPECT_TRUE(ModemChannel().PortOpen());
  EXPECT_EQ(modem_.CountEvents("closed"), 0u);
  // Unloading the library closes it all the same: nothing of it outlives the library.
  Unload();
  EXPECT_TRUE(modem_.WaitForEvent("closed", 1, 2000));
}

TEST_F(ModemChannelTest, ExchangesOnTwoThreadsTakeTurnsOnTheLine) {
  uint32_t level = 0;
  QrvLocation location{};
  int32_t level_result = -99, location_result = -99;
  for (int round = 0; round < 3; ++round) {
    // The port mutex makes the two exchanges run one after the other; each must still get its own
    // reply in all three rounds.
    std::thread other([&] { location_result = QrvGetLocation(&location); });
    level_result = QrvGetAntennaLevel(&level);
    other.join();
    EXPECT_EQ(location_result, QRV_OK) << round;
    EXPECT_EQ(level_result, QRV_OK) << round;
    EXPECT_EQ(level, 5u) << round;
    EXPECT_EQ(location.pilot_pn, 300u) << round;
  }
}

TEST_F(ModemChannelTest, NoPortNoExchange) {
  // With the modem's terminal gone, opening "COM7:" fails, so both exchanges end with no port
  // open.
  modem_.Close();  // the port's link goes with it
  char16_t number[256] = u"untouched";
  EXPECT_EQ(QrvGetMinNo(number), QRV_ERR_MODEM);
  QrvLocation location{};
  EXPECT_EQ(QrvGetLocation(&location), QRV_ERR_MODEM);
  EXPECT_FALSE(ModemChannel().PortOpen());
}

}  // namespace
}  // namespace qrvcm
