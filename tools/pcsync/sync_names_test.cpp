/*
 * Checks ToHandsetName against the code page: a Hangul name converts and displays back unchanged,
 * each refusal reports its problem with empty bytes and a detail naming the cause, and names that
 * exactly fill the room pass.
 */
#include "tools/pcsync/sync_names.h"

#include <gtest/gtest.h>

#include <string>

namespace pcsync {
namespace {

TEST(HandsetName, ConvertsToTheHandsetCodePage) {
  HandsetName name = ToHandsetName("노래 01.dcf", 200);
  ASSERT_TRUE(name.ok()) << name.detail;
  EXPECT_EQ(name.bytes, "\xB3\xEB\xB7\xA1 01.dcf");
  EXPECT_EQ(HandsetNameForDisplay(name.bytes), "노래 01.dcf");
}

TEST(HandsetName, RefusesWhatTheHandsetCannotHold) {
  struct Case {
    std::string name;
    int room;
    NameProblem problem;
    std::string detail_part;
  };
  // Each length case is one byte over its room: 11 + 4 = 15 bytes against 14, five two-byte
  // syllables + 4 = 14 against 13, and 255 + 4 = 259 against the path limit of 258.
  const Case cases[] = {
      {"", 200, NameProblem::kEmpty, "empty"},
      {"caf\xC3\xA9.dcf", 200, NameProblem::kNotRepresentable, "\"\xC3\xA9\""},
      {"\xF0\x9F\x8E\xB5 tune.dcf", 200, NameProblem::kNotRepresentable, "\xF0\x9F\x8E\xB5"},
      {"bad\xFF.dcf", 200, NameProblem::kNotRepresentable, "UTF-8"},
      {"a\\b.dcf", 200, NameProblem::kReservedCharacter, "\"\\\""},
      {"a<b>.dcf", 200, NameProblem::kReservedCharacter, "\"<\""},
      {"time 1:2.dcf", 200, NameProblem::kReservedCharacter, "\":\""},
      {"tab\there.dcf", 200, NameProblem::kReservedCharacter, "U+0009"},
      {std::string(11, 'a') + ".dcf", 14, NameProblem::kTooLong, "15 bytes"},
      // Each Hangul syllable takes two bytes on the handset.
      {"가나다라마.dcf", 13, NameProblem::kTooLong, "14 bytes"},
      {std::string(255, 'a') + ".dcf", 0, NameProblem::kTooLong, "room for 258"},
  };
  for (const Case& c : cases) {
    HandsetName name = ToHandsetName(c.name, c.room);
    EXPECT_EQ(name.problem, c.problem) << c.name;
    // Refusals must leave bytes empty, so that no altered name can be sent.
    EXPECT_TRUE(name.bytes.empty()) << c.name;
    EXPECT_NE(name.detail.find(c.detail_part), std::string::npos) << c.name << ": " << name.detail;
  }
}

TEST(HandsetName, NameThatFillsTheRoomExactlyFits) {
  // The same lengths one byte shorter fit exactly: 14 in 14, 14 in 14, and 258 when no room is
  // reported.
  EXPECT_TRUE(ToHandsetName(std::string(10, 'a') + ".dcf", 14).ok());
  EXPECT_TRUE(ToHandsetName("가나다라마.dcf", 14).ok());
  EXPECT_TRUE(ToHandsetName(std::string(254, 'a') + ".dcf", 0).ok());
}

TEST(HandsetName, DisplayEscapesBytesTheCodePageLacks) {
  EXPECT_EQ(HandsetNameForDisplay("ok\xFF.dcf"), "ok\\xFF.dcf");
}

}  // namespace
}  // namespace pcsync
