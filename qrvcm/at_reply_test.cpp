// Reading the modem's replies, case by case. The same readers run against the real modem in
// modem_channel_test.cpp.
#include "qrvcm/at_reply.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace qrvcm {
namespace {

TEST(AtReply, FindsOkAndTagAnywhereInAnyCase) {
  struct Case {
    std::string reply;
    std::optional<size_t> value_at;
  } const cases[] = {
      {"\r\n*QRV*DIAL: 1\r\n\r\nOK\r\n", 12},
      {"\r\n*qrv*dial: 1\r\n\r\nok\r\n", 12},
      {"\r\nOK\r\n junk *QRV*DIAL:", 22},            // order does not matter
      {"\r\n*QRV*DIAL: 1\r\n", std::nullopt},        // no OK
      {"\r\n*QRV*DIAL: 1\r\n\r\nOK", std::nullopt},  // OK without its line break after
      {"\r\n*QRV*LEVEL: 1\r\n\r\nOK\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindReplyValue(c.reply, kDialCommand.tag), c.value_at) << c.reply;
  }
}

TEST(AtReply, SubscriberNumberIsNormalisedToElevenDigits) {
  struct Case {
    std::string value, number;
  } const cases[] = {
      {" 0101234567\r\n", "01001234567"},       // 10 digits from 0: a 0 after the third
      {" 1012345678\r\n", "01012345678"},       // 10 digits from another digit: a 0 in front
      {" 01012345678\r\n", "01012345678"},      // 11: unchanged
      {" 0101234567890\r\n", "0101234567890"},  // more: unchanged (the channel keeps 11)
      {" 01-0123-4567\r\n", "01001234567"},     // only the digits of the token count
      {" 01234", "012034"},                     // to the end of the text without a line break
      {" 010\r\n", "0100"},
      {" 01\r\n", "01"},  // no third digit: nothing to insert after
      {" 7\r\n", "07"},
      {"\r\n", "0"},
      {" 011 22\r\n", "0110"},  // the token ends at white space
  };
  for (const Case& c : cases) EXPECT_EQ(SubscriberNumber(c.value), c.number) << c.value;
  // A token of any length.
  std::string long_token(5000, '9');
  EXPECT_EQ(SubscriberNumber(" " + long_token), long_token);
}

TEST(AtReply, LocationFieldsArriveAsTheirDelimitersDo) {
  struct Case {
    std::string value;
    bool parsed;
    QrvLocation location;
  } const cases[] = {
      {" 2177,34,5,1234,300\r\n", true, {2177, 34, 5, 1234, 300}},
      {"2177, 34 ,5,1234,300\r", false, {2177, 0, 0, 0, 0}},  // blank before a delimiter
      {" 1,+2,-1,4,511\r", true, {1, 2, 0xFFFFFFFF, 4, 511}},
      {" 2177,34,5,1234,300\n\r\nOK\r\n", false, {2177, 34, 5, 1234, 0}},  // no CR after PilotPn
      {" 2177,34,5,1234,300", false, {2177, 34, 5, 1234, 0}},
      {" 2177,34", false, {2177, 0, 0, 0, 0}},
      {" 2177;34,5,1234,300\r", false, {0, 0, 0, 0, 0}},
      {"", false, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    QrvLocation location{};
    EXPECT_EQ(ParseLocation(c.value, &location), c.parsed) << c.value;
    EXPECT_EQ(location.sid, c.location.sid) << c.value;
    EXPECT_EQ(location.nid, c.location.nid) << c.value;
    EXPECT_EQ(location.reg_zone, c.location.reg_zone) << c.value;
    EXPECT_EQ(location.base_id, c.location.base_id) << c.value;
    EXPECT_EQ(location.pilot_pn, c.location.pilot_pn) << c.value;
  }
}

TEST(AtReply, LevelFieldAndItsBars) {
  struct Case {
    std::string text;
    bool parsed;
    int32_t value;
  } const cases[] = {
      {" 1,-80,-6\r\n", true, -80},
      {"0, -105 ,3", true, -105},
      {"1,,2", true, 0},
      {"1,-80", false, 0},
      {"-80", false, 0},
      {"1,99999999999999999999,", true, INT32_MAX},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ParseLevelField(c.text, &value), c.parsed) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  struct Bars {
    int32_t dbm;
    uint32_t level;
  } const bars[] = {{0, 7},   {-74, 7}, {-75, 6},  {-79, 6},  {-80, 5},  {-84, 5},      {-85, 4},
                    {-94, 3}, {-99, 2}, {-100, 1}, {-104, 1}, {-105, 0}, {INT32_MIN, 0}};
  for (const Bars& b : bars) EXPECT_EQ(MapSignalLevel(b.dbm), b.level) << b.dbm;
}

TEST(AtReply, TimeFieldsReadOnlyWhatTheTextHas) {
  struct Case {
    std::string text;
    bool parsed;
    QrvSystemTime time;
  } const cases[] = {
      {" 0,20261213061715\r\n", true, {2026, 12, 0, 13, 6, 17, 15, 0}},
      {"0,20261213061715", true, {2026, 12, 0, 13, 6, 17, 15, 0}},
      {" 0 20261213061715\r\n", false, {}},                   // no comma: no time
      {"0,2026121306", true, {2026, 12, 0, 13, 6, 0, 0, 0}},  // short, at the text's end
      {"0,202612\r\n\r\nOK\r\n", true, {2026, 12, 0, 0, 0, 0, 0, 0}},
      {"0,", true, {}},
      {"0,2x26ab1213", true, {2, 0, 0, 12, 13, 0, 0, 0}},  // a field stops at its first non-digit
  };
  for (const Case& c : cases) {
    QrvSystemTime time{9, 9, 9, 9, 9, 9, 9, 9};
    QrvSystemTime expected = c.parsed ? c.time : QrvSystemTime{9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(ParseTimeText(c.text, &time), c.parsed) << c.text;
    EXPECT_EQ(std::memcmp(&time, &expected, sizeof time), 0)
        << c.text << ": " << time.year << "-" << time.month << "-" << time.day << " " << time.hour
        << ":" << time.minute << ":" << time.second;
  }
  // Nothing past the text: a view cut inside a longer buffer reads only its own part.
  std::string buffer = "0,20261213061715";
  QrvSystemTime time{};
  ASSERT_TRUE(ParseTimeText(std::string_view(buffer).substr(0, 8), &time));
  EXPECT_EQ(time.year, 2026);
  EXPECT_EQ(time.month, 12);
  EXPECT_EQ(time.day, 0);
}

}  // namespace
}  // namespace qrvcm
