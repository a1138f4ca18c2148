/*
 * Checks the modem's answers and its settings parser through their public calls: PING with time
 * left at now stamps the local clock it is given, a late OK comes back as a separate part, garbage
 * never holds an O of either case, and ParseModemSettings takes only keys of the named section and
 * rejects a bad value by its line.
 */
#include "handset/modem/modem_reply.h"

#include <gtest/gtest.h>

namespace handset {
namespace {

TEST(ModemReply, NowIsTheLocalClock) {
  std::tm now{};
  now.tm_year = 2026 - 1900;
  now.tm_mon = 0;
  now.tm_mday = 2;
  now.tm_hour = 3;
  now.tm_min = 4;
  now.tm_sec = 5;
  ModemAnswer a = AnswerModemCommand(ModemCommand::kPing, ModemSettings(), now);
  EXPECT_EQ(a.value, "\r\n*QRV*PONG: 0,20260102030405\r\n\r\nOK\r\n");
  EXPECT_EQ(a.ok, "");
}

TEST(ModemReply, LateOkIsASecondPart) {
  ModemSettings s;
  s.late_ok_ms = 300;
  s.lower_case = true;
  ModemAnswer a = AnswerModemCommand(ModemCommand::kDial, s, std::tm{});
  EXPECT_EQ(a.value, "\r\n*qrv*dial: 1012345678\r\n");
  EXPECT_EQ(a.ok, "\r\nok\r\n");
}

TEST(ModemReply, GarbageNeverHoldsAnOk) {
  ModemSettings s;
  s.garbage = true;
  for (unsigned i = 0; i < 2000; ++i) {
    // The fourth argument follows the loop, so two thousand different noise answers are checked,
    // each exactly 48 bytes.
    ModemAnswer a = AnswerModemCommand(ModemCommand::kLocation, s, std::tm{}, i);
    ASSERT_EQ(a.value.size(), 48u);
    ASSERT_EQ(a.value.find_first_of("Oo"), std::string::npos) << i;
  }
}

TEST(ModemSettings, KeysAndBadValues) {
  ModemSettings s;
  std::string error;
  ASSERT_TRUE(
      ParseModemSettings("[device]\nlevel = 3\n[modem]\nlevel = -104\nsilent = yes\n"
                         "time = 20261231235959\nunknown_key = 1\n",
                         "modem", &s, &error))
      << error;
  EXPECT_EQ(s.level, -104);
  EXPECT_TRUE(s.silent);
  EXPECT_EQ(s.time, "20261231235959");
  for (const char* bad : {"[modem]\nlevel = -1x\n", "[modem]\ntime = 2026\n",
                          "[modem]\nsilent = maybe\n", "[modem]\nsid = -1\n"}) {
    ModemSettings kept;
    EXPECT_FALSE(ParseModemSettings(bad, "modem", &kept, &error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_EQ(kept.level, -80);
  }
}

}  // namespace
}  // namespace handset
