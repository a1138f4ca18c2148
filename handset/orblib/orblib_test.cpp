// The telephony library's answers, from the handset's phone settings as handsetctl writes them.
#include "handset/orblib/include/orblib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "handset/orblib/phone_settings.h"
#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace handset {
namespace {

// Points the handset root at a temporary handset. Save writes settings just as handsetctl would,
// and a failed write fails the test with the error text.
class Telephony : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetHandsetRoot(handset_.root()); }
  void Save(const PhoneSettings& settings) {
    std::string error;
    ASSERT_TRUE(SavePhoneSettings(handset_.root(), settings, &error)) << error;
  }
  testsupport::TempHandset handset_;
};

// Reads the length byte at `length_at`, then that many bytes starting at `text_at`.
std::string Text(const uint8_t* record, size_t length_at, size_t text_at) {
  return std::string(reinterpret_cast<const char*>(record + text_at), record[length_at]);
}

// There is no phone.ini, so every answer comes from the defaults.
TEST_F(Telephony, AHandsetWithNothingSetHasNothingToReport) {
  uint32_t no_service = 0;
  OrbCheckNoSVC(&no_service);
  EXPECT_EQ(no_service, 0u);
  uint8_t status[ORB_NET_STATUS_BYTES] = {};
  OrbDOMESTICGetNetStatus(status);
  EXPECT_EQ(status[0], 0);
  char profile[ORB_PROFILE_URI_BYTES] = {};
  EXPECT_NE(OrbDOMESTICGetPROFILEURI(profile), 0);
  uint8_t record[ORB_WIPI_RECORD_BYTES] = {};
  EXPECT_NE(OrbDOMESTICGetWIPIRequest(record), 0);
}

// Settings that would give answers are saved first, so each non-zero result can only come from the
// null check.
TEST_F(Telephony, NoBufferIsAFailureNotACrash) {
  PhoneSettings settings;
  settings.no_service = true;
  settings.profile = "QRV13PROFILE";
  settings.wipi_min = "01012345678";
  Save(settings);
  EXPECT_NE(OrbCheckNoSVC(nullptr), 0);
  EXPECT_NE(OrbDOMESTICGetNetStatus(nullptr), 0);
  EXPECT_NE(OrbDOMESTICGetPROFILEURI(nullptr), 0);
  EXPECT_NE(OrbDOMESTICGetWIPIRequest(nullptr), 0);
}

TEST_F(Telephony, AnswersFollowTheSettingsAtEveryCall) {
  PhoneSettings settings;
  settings.no_service = true;
  settings.net_status = -2;
  settings.profile = "QRV13PROFILE";
  settings.wipi_min = "01012345678";
  settings.wipi_signal = "0,-80,3";
  settings.wipi_time = "0,20261213120000";
  Save(settings);

  uint32_t no_service = 0;
  OrbCheckNoSVC(&no_service);
  EXPECT_EQ(no_service, 1u);
  uint8_t status[ORB_NET_STATUS_BYTES] = {};
  OrbDOMESTICGetNetStatus(status);
  // -2 is stored as the byte 0xFE; read back as int8_t it is -2 again.
  EXPECT_EQ(static_cast<int8_t>(status[0]), -2);
  char profile[ORB_PROFILE_URI_BYTES] = {};
  ASSERT_EQ(OrbDOMESTICGetPROFILEURI(profile), 0);
  EXPECT_STREQ(profile, "QRV13PROFILE");
  uint8_t record[ORB_WIPI_RECORD_BYTES];
  // The 0xEE fill makes sure the lengths and texts read below come from the library's writes and
  // not from a zeroed buffer.
  std::memset(record, 0xEE, sizeof record);
  ASSERT_EQ(OrbDOMESTICGetWIPIRequest(record), 0);
  EXPECT_EQ(Text(record, ORB_WIPI_MIN_LENGTH, ORB_WIPI_MIN), "01012345678");
  EXPECT_EQ(Text(record, ORB_WIPI_SIGNAL_LENGTH, ORB_WIPI_SIGNAL), "0,-80,3");
  EXPECT_EQ(Text(record, ORB_WIPI_TIME_LENGTH, ORB_WIPI_TIME), "0,20261213120000");

  // Saving again changes the answers at the next calls, with no reload in between.
  settings.wipi_fail = true;
  settings.no_service = false;
  Save(settings);
  EXPECT_NE(OrbDOMESTICGetWIPIRequest(record), 0);
  no_service = 0;
  OrbCheckNoSVC(&no_service);
  EXPECT_EQ(no_service, 0u);
}

TEST_F(Telephony, TextsLongerThanTheirFieldsAreCut) {
  PhoneSettings settings;
  settings.profile = std::string(400, 'p');
  settings.wipi_min = std::string(40, '1');
  settings.wipi_signal = std::string(40, 's');
  settings.wipi_time = std::string(40, 't');
  Save(settings);
  // One byte beyond the 260-byte buffer is filled with 'X' to catch any write past its end.
  char profile[ORB_PROFILE_URI_BYTES + 1];
  std::memset(profile, 'X', sizeof profile);
  ASSERT_EQ(OrbDOMESTICGetPROFILEURI(profile), 0);
  // 259 characters plus the terminator fill the 260 bytes exactly.
  EXPECT_EQ(std::strlen(profile), size_t{ORB_PROFILE_URI_BYTES - 1});
  EXPECT_EQ(profile[ORB_PROFILE_URI_BYTES], 'X');
  uint8_t record[ORB_WIPI_RECORD_BYTES] = {};
  ASSERT_EQ(OrbDOMESTICGetWIPIRequest(record), 0);
  // The MIN is cut to ORB_WIPI_MIN_FIELD - 1 = 25 bytes.
  EXPECT_EQ(record[ORB_WIPI_MIN_LENGTH], 25);
  // Offset 1 + 25 = 26 is the byte kept for the terminator; the library's memset leaves it 0.
  EXPECT_EQ(record[ORB_WIPI_MIN + 25], 0) << "the MIN's field keeps room for a terminator";
  // The signal and time texts fill their whole fields: 30 and 21 bytes.
  EXPECT_EQ(record[ORB_WIPI_SIGNAL_LENGTH], ORB_WIPI_SIGNAL_FIELD);
  EXPECT_EQ(record[ORB_WIPI_TIME_LENGTH], ORB_WIPI_TIME_FIELD);
  EXPECT_EQ(Text(record, ORB_WIPI_TIME_LENGTH, ORB_WIPI_TIME), std::string(21, 't'));
}

TEST(PhoneSettingsFile, KeysRoundTripAndBadValuesNameTheKey) {
  testsupport::TempHandset handset;
  PhoneSettings settings;
  std::string error;
  struct Case {
    const char* key;
    const char* value;
    bool ok;
  } cases[] = {{"no_service", "1", true},           {"no_service", "2", false},
               {"net_status", "-128", true},        {"net_status", "128", false},
               {"profile", "  QRV PROFILE ", true}, {"wipi_fail", "yes", false},
               {"wipi_time", "0,20261213", true},   {"unknown", "1", false}};
  for (const Case& c : cases) {
    error.clear();
    // Cases are applied in order to one struct; a failed case leaves the member unchanged, so
    // no_service stays 1 and net_status stays -128.
    EXPECT_EQ(SetPhoneSetting(&settings, c.key, std::string(c.value), &error), c.ok) << c.key;
    if (!c.ok) {
      EXPECT_NE(error.find(c.key), std::string::npos) << error;
    }
  }
  ASSERT_TRUE(SavePhoneSettings(handset.root(), settings, &error)) << error;
  PhoneSettings back;
  ASSERT_TRUE(LoadPhoneSettings(handset.root(), &back, &error)) << error;
  EXPECT_TRUE(back.no_service);
  EXPECT_EQ(back.net_status, -128);
  // Blanks at both ends are trimmed when the value is set, but the inner blank stays.
  EXPECT_EQ(back.profile, "QRV PROFILE");
  EXPECT_EQ(back.wipi_time, "0,20261213");
  EXPECT_FALSE(back.wipi_min);
  // wipi_time alone is enough for the request to succeed.
  EXPECT_TRUE(back.WipiAnswers());

  // A value written by hand that cannot be parsed makes the load fail.
  std::ofstream(PhoneSettingsFile(handset.root())) << "[phone]\nnet_status = lots\n";
  EXPECT_FALSE(LoadPhoneSettings(handset.root(), &back, &error));
  // The error is the file's path, then ": ", then the key's own message.
  EXPECT_NE(error.find("phone.ini: net_status"), std::string::npos) << error;
}

}  // namespace
}  // namespace handset
