// The device queries against the carrier library on a handset with its modem, and their registry
// fallbacks.
#include "runocm/device_queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "handset/modem/pty_modem.h"
#include "qrvcm/base64.h"
#include "qrvcm/model_code.h"
#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"
#include "runocm/settings.h"

namespace runocm {
namespace {

// The whole record is compared byte for byte, so every field has to match.
bool SameLocation(const QrvLocation& a, const QrvLocation& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The values are written in a different order from the one CompleteLocation reads them in; the
// order does not matter, because each field has its own value name.
void SaveLocation(const QrvLocation& saved) {
  WriteNumber(kLM, kSharedKey, "dwSID", saved.sid);
  WriteNumber(kLM, kSharedKey, "dwNID", saved.nid);
  WriteNumber(kLM, kSharedKey, "dwRegZone", saved.reg_zone);
  WriteNumber(kLM, kSharedKey, "dwBaseID", saved.base_id);
  WriteNumber(kLM, kSharedKey, "dwPilotPn", saved.pilot_pn);
}

class LocationFallback : public PortalTest {
 protected:
  void SetUp() override { UseHandset(); }
};

TEST_F(LocationFallback, AnyZeroTakesEverySavedValue) {
  const QrvLocation saved{11, 22, 33, 44, 55};
  struct Case {
    const char* name;
    QrvLocation reported;
    QrvLocation expected;
  } cases[] = {
      {"SID 5, NID 0: all five saved values", {5, 0, 3, 4, 6}, saved},
      {"all non-zero: nothing read", {5, 7, 3, 4, 6}, {5, 7, 3, 4, 6}},
      {"all zero", {0, 0, 0, 0, 0}, saved},
      {"last zero", {1, 2, 3, 4, 0}, saved},
  };
  // The values are saved once for all cases, which works because CompleteLocation only reads them
  // and never writes.
  SaveLocation(saved);
  for (const Case& c : cases) {
    QrvLocation location = c.reported;
    CompleteLocation(&location);
    EXPECT_TRUE(SameLocation(location, c.expected)) << c.name;
  }
}

// Only SID and BaseID are saved here, so with {5,0,3,4,6} the SID becomes the saved 0, NID stays 0
// because nothing is saved for it, and BaseID becomes 99, giving {0,0,3,99,6}.
TEST_F(LocationFallback, ASavedZeroReplacesAndAMissingValueKeepsTheField) {
  WriteNumber(kLM, kSharedKey, "dwSID", 0);
  WriteNumber(kLM, kSharedKey, "dwBaseID", 99);
  QrvLocation location{5, 0, 3, 4, 6};
  CompleteLocation(&location);
  EXPECT_TRUE(SameLocation(location, QrvLocation{0, 0, 3, 99, 6}));
}

// A handset whose command channel "COM7:" has the modem on a thread, both libraries loaded.
class DeviceQueries : public PortalTest {
 protected:
  void StartModem() {
    UseHandset();
    // This points the carrier library at the command channel that the pty modem opens below.
    WriteText(kLM, "SOFTWARE\\Norvel\\QRVCM\\DevicePriority", "CmdChannel", u"COM7:");
    // The modem reports this time text, which the time check in AnswersOfTheModem expects broken
    // into fields.
    settings_.time = "20261213061715";
    std::string error;
    ASSERT_TRUE(modem_.Open("COM7:", settings_, &error)) << error;
    ASSERT_TRUE(modem_.StartThread(&error)) << error;
    modem_started_ = true;
    // The libraries are loaded only after the modem thread runs, so their first queries have a
    // modem to answer.
    LoadBoth();
  }

  void TearDown() override {
    PortalTest::TearDown();
    // modem_started_ keeps Close from running when StartModem was never called or stopped at a
    // failed assertion.
    if (modem_started_) modem_.Close();
  }

  handset::ModemSettings settings_;
  handset::PtyModem modem_;
  bool modem_started_ = false;
};

TEST_F(DeviceQueries, AnswersOfTheModem) {
  StartModem();
  // The saved values differ from the modem's report, which has no zero, so they must not appear in
  // the answer.
  SaveLocation({11, 22, 33, 44, 55});
  QrvLocation location{};
  ASSERT_EQ(RUNOGetLocation(&location), 0);
  EXPECT_TRUE(SameLocation(location, QrvLocation{2177, 34, 5, 1234, 300}));

  // The sentinel text shows whether the export wrote the buffer at all.
  char16_t number[256] = u"untouched";
  ASSERT_EQ(RUNOGetMinNo(number), 0);
  EXPECT_EQ(std::u16string(number), u"01012345678");

  QrvSystemTime time{};
  ASSERT_EQ(RUNOGetCurrentTime(&time), 0);
  const QrvSystemTime expected{2026, 12, 0, 13, 6, 17, 15, 0};
  EXPECT_EQ(std::memcmp(&time, &expected, sizeof time), 0);
}

TEST_F(DeviceQueries, WithoutAModemTheFailuresPassWithoutARegistryRead) {
  // No modem is started, so the carrier library fails the queries.
  LoadOnHandset();
  SaveLocation({11, 22, 33, 44, 55});
  // Saved location and number are present, so an answer that used them would show that the
  // fallback ran after a failure.
  WriteText(kLM, kSharedKey, "DeviceMinNo", u"MDEwOTg3NjU0MzI=");
  QrvLocation location{1, 2, 3, 4, 5};
  // -2 is the modem failure and -3 the missing time, and each caller output keeps its starting
  // value.
  EXPECT_EQ(RUNOGetLocation(&location), -2);
  EXPECT_TRUE(SameLocation(location, QrvLocation{1, 2, 3, 4, 5}));
  char16_t number[256] = u"untouched";
  EXPECT_EQ(RUNOGetMinNo(number), -2);
  EXPECT_EQ(std::u16string(number), u"untouched");
  QrvSystemTime time{1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(RUNOGetCurrentTime(&time), -3);
  EXPECT_EQ(time.year, 1);
}

TEST_F(DeviceQueries, NumberFromDeviceMinNoWhenTheCarrierLibraryLeavesItEmpty) {
  LoadOnHandset();
  // Model codes 12 to 16 learn the number from the telephony library and only store it.
  qrvcm::SetModelCode(12);
  handset::PhoneSettings phone;
  phone.wipi_min = "01098765432";
  // The phone's number reaches "DeviceMinNo", and the carrier library's empty answer makes
  // RUNOGetMinNo return it through SavedMinNo.
  SetPhone(phone);
  char16_t number[256] = u"untouched";
  ASSERT_EQ(RUNOGetMinNo(number), 0);
  EXPECT_EQ(std::u16string(number), u"01098765432");
}

TEST_F(DeviceQueries, SavedNumberDecodedOrEmpty) {
  UseHandset();
  // With nothing saved the answer is empty, not an error.
  EXPECT_EQ(SavedMinNo(), u"");
  std::string encoded = base64::Encode("01055556666");
  // The Base64 text is ASCII, so widening it unit by unit gives the stored text.
  WriteText(kLM, kSharedKey, "DeviceMinNo", std::u16string(encoded.begin(), encoded.end()));
  EXPECT_EQ(SavedMinNo(), u"01055556666");
}

}  // namespace
}  // namespace runocm
