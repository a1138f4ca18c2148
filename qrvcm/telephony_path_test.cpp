// Model codes 12 to 16 learn the subscriber number, the level and the time from the telephony
// library's WIPI record (the handset's phone settings), not from the modem.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "qrvcm/base64.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/library_fixture.h"
#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

using namespace std::chrono_literals;

// Each test starts on a handset loaded with model code 12, whose WIPI record holds the number, a
// three-field signal text and a time text. After changing phone_, a test calls SetPhone again so
// that the next export reads the new record.
class TelephonyPath : public LibraryTest {
 protected:
  void SetUp() override {
    UseHandset();
    Load();
    SetModelCode(12);
    phone_.wipi_min = "01098765432";
    // The expected level is 3, the middle field with its spaces ignored, and not a value mapped
    // from dBm.
    phone_.wipi_signal = "1, 3 ,-9";
    // The digits after the comma are expected to become year 2026, month 12, day 13 and 12:00:05,
    // with the third and last members of QrvSystemTime left at 0.
    phone_.wipi_time = "0,20261213120005";
    SetPhone(phone_);
  }

  handset::PhoneSettings phone_;
};

// "(missing)" tells an absent DeviceMinNo apart from an empty one. The size passed is in bytes,
// 512 for 256 units.
std::u16string StoredMin() {
  char16_t buffer[256] = {};
  if (!ReadText(kLM, kQrvcmKey, "DeviceMinNo", buffer, sizeof buffer)) return u"(missing)";
  return buffer;
}

TEST_F(TelephonyPath, NumberLevelAndTimeFromTheRecord) {
  char16_t number[256] = u"untouched";
  // QrvGetMinNo leaves the caller's buffer alone. The number lands in the channel's m_strMin, and
  // the registry keeps it base64-encoded.
  ASSERT_EQ(QrvGetMinNo(number), QRV_OK);
  EXPECT_EQ(std::u16string(number), u"untouched") << "the caller reads DeviceMinNo itself";
  EXPECT_EQ(ModemChannel().m_strMin.Get(), u"01098765432");
  std::string encoded = base64::Encode("01098765432");
  EXPECT_EQ(StoredMin(), std::u16string(encoded.begin(), encoded.end()));

  uint32_t level = 99;
  ASSERT_EQ(QrvGetAntennaLevel(&level), QRV_OK);
  EXPECT_EQ(level, 3u) << "the field as it is, not mapped from dBm";

  QrvSystemTime time{};
  ASSERT_EQ(QrvGetCurrentTime(&time), QRV_OK);
  const QrvSystemTime expected{2026, 12, 0, 13, 12, 0, 5, 0};
  EXPECT_EQ(std::memcmp(&time, &expected, sizeof time), 0);

  // A time text without its comma: success, nothing written.
  phone_.wipi_time = "20261213120005";
  SetPhone(phone_);
  QrvSystemTime untouched{};
  EXPECT_EQ(QrvGetCurrentTime(&untouched), QRV_OK);
  // A zeroed struct stays all zero, which shows that nothing was written into it.
  const QrvSystemTime zeros{};
  EXPECT_EQ(std::memcmp(&untouched, &zeros, sizeof zeros), 0);

  // A signal text with one comma has no level: offline that reads 7.
  phone_.wipi_signal = "1,3";
  SetPhone(phone_);
  EXPECT_EQ(QrvGetAntennaLevel(&level), QRV_OK);
  EXPECT_EQ(level, 7u);
}

TEST_F(TelephonyPath, ModelCode15TakesTheLocalClock) {
  SetModelCode(15);
  // The time read is bracketed between two readings of the clock, one before the call and one
  // after. mktime with tm_isdst = -1 reads it back as local time, daylight saving included.
  std::time_t before = std::time(nullptr);
  QrvSystemTime time{};
  ASSERT_EQ(QrvGetCurrentTime(&time), QRV_OK);
  std::time_t after = std::time(nullptr);
  std::tm t{};
  t.tm_year = time.year - 1900;
  t.tm_mon = time.month - 1;
  t.tm_mday = time.day;
  t.tm_hour = time.hour;
  t.tm_min = time.minute;
  t.tm_sec = time.second;
  t.tm_isdst = -1;
  std::time_t read = std::mktime(&t);  // read back as local time
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  EXPECT_NE(time.year, 2026 - 1) << "not the record's text";
}

// While the record request fails, QrvGetMinNo takes at least 500 ms because it asks a second time,
// then fails with QRV_ERR_MODEM and stores no DeviceMinNo. The antenna level still answers QRV_OK,
// with 7.
TEST_F(TelephonyPath, RequestIsAskedOnceMoreAfterHalfASecond) {
  phone_.wipi_fail = true;
  SetPhone(phone_);
  char16_t number[256] = u"";
  uint32_t level = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(QrvGetMinNo(number), QRV_ERR_MODEM);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(StoredMin(), u"(missing)");
  EXPECT_EQ(QrvGetAntennaLevel(&level), QRV_OK);
  EXPECT_EQ(level, 7u);

  // The telephony library answers again while the request waits: the second asking succeeds.
  for (int round = 0; round < 2; ++round) {
    phone_.wipi_fail = true;
    SetPhone(phone_);
    std::thread recover([this] {
      std::this_thread::sleep_for(100ms);
      // The helper copies phone_, which still has wipi_fail set, and clears the flag only in that
      // copy.
      handset::PhoneSettings answering = phone_;
      answering.wipi_fail = false;
      SetPhone(answering);
    });
    if (round == 0) {
      EXPECT_EQ(QrvGetMinNo(number), QRV_OK);
      EXPECT_EQ(ModemChannel().m_strMin.Get(), u"01098765432");
    } else {
      level = 0;
      EXPECT_EQ(QrvGetAntennaLevel(&level), QRV_OK);
      EXPECT_EQ(level, 3u);
    }
    // Joining before the next round keeps a late SetPhone from undoing that round's failing
    // record.
    recover.join();
  }
}

}  // namespace
}  // namespace qrvcm
