/*
 * Checks the wire tables against fixed expectations. Every command code has a distinct, non-empty
 * name, and codes next to the defined ones have none. Exactly four codes below 0x2000 give long
 * results. Each status the agent sends has a meaning. Lyric and companion file names follow the
 * handset's rules.
 */
#include "agent/protocol/wire/commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "agent/protocol/wire/names.h"
#include "agent/protocol/wire/status.h"

namespace wire {
namespace {

TEST(CommandName, NamesEveryCodeOnceAndNothingElse) {
  const uint16_t known[] = {kCommandNoOp,
                            kCommandDisconnect,
                            kCommandIdentity,
                            kCommandPlayerCapabilities,
                            kCommandStorageCapacity,
                            kCommandUnsupported,
                            kCommandStartPlaylistUpload,
                            kCommandAcknowledge501,
                            kCommandAcknowledge502,
                            kCommandMove,
                            kCommandReadBack,
                            kCommandPlaylistQuery,
                            kCommandFileInfo,
                            kCommandDelete,
                            kCommandPlaylistPiece,
                            kCommandDeleteMapData,
                            kCommandBeginContentUpload,
                            kCommandUploadPiece,
                            kCommandBeginFolderUpload,
                            kCommandFolderPiece,
                            kCommandCommitInstall,
                            kCommandContentIds,
                            kCommandReadFile,
                            kCommandFolderSize,
                            kCommandFileSize,
                            kCommandAcknowledge1300,
                            kCommandTestFlag};
  std::set<std::string> names;
  for (uint16_t code : known) {
    const std::string name(CommandName(code));
    EXPECT_FALSE(name.empty()) << std::hex << code;
    // insert returns false in second when the name is already in the set, so two codes sharing a
    // name fail here.
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  // These sit right beside defined codes: 0x100 is just below no-op, 0x17E below disconnect, and
  // 0x1006, 0x1016 and 0x1203 follow the last code of their groups.
  for (int unknown : {0x0, 0x100, 0x17E, 0x1006, 0x1016, 0x1203, 0xFFFF}) {
    EXPECT_TRUE(CommandName(static_cast<uint16_t>(unknown)).empty()) << std::hex << unknown;
  }
}

TEST(CommandName, LongResultsAreTheFourQueries) {
  // The range ends above the highest defined code, 0x1301, so every code is checked against the
  // four-code set.
  for (uint16_t code = 0; code < 0x2000; ++code) {
    const bool expected = code == 0x1001 || code == 0x1002 || code == 0x1100 || code == 0x1200;
    EXPECT_EQ(IsLongResultCommand(code), expected) << std::hex << code;
  }
}

TEST(StatusMeaning, EveryStatusTheAgentSendsHasWords) {
  // This list includes -10 and -13, which the frame assembler sends for a bad magic byte and a bad
  // checksum.
  for (int32_t status : {0, -1, -2, -10, -11, -12, -13, -14, -15, -20, -21, -22, -23, -25}) {
    EXPECT_FALSE(StatusMeaning(status).empty()) << status;
  }
  // These values must have no meaning text.
  for (int32_t never : {1, -3, -24, -26, 32767}) EXPECT_TRUE(StatusMeaning(never).empty()) << never;
}

TEST(CompanionNames, FollowTheHandsetsRules) {
  struct Case {
    const char* name;
    const char* lyric;
    const char* companion;
  };
  // The lyric name puts "lr" over the second and third characters, so "A12345.dcf" becomes
  // "Alr345.dcf", and a name of two characters or fewer stays as it is. The companion name
  // replaces the text after the last dot with "mlf", or appends ".mlf" when there is no dot, so ""
  // becomes ".mlf".
  const Case cases[] = {
      {"A12345.dcf", "Alr345.dcf", "A12345.mlf"},
      {"a.b.dcf", "alr.dcf", "a.b.mlf"},
      {"noext", "nlrxt", "noext.mlf"},
      {"ab", "ab", "ab.mlf"},
      {"", "", ".mlf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LyricFileName(c.name), c.lyric) << c.name;
    EXPECT_EQ(CompanionFileName(c.name), c.companion) << c.name;
  }
}

}  // namespace
}  // namespace wire
