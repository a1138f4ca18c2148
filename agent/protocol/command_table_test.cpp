#include "agent/protocol/command_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "agent/protocol/wire/commands.h"

namespace agent {
namespace {

// Every command the agent serves has a name in the wire library and a place in the document
// PC-side implementers read; a command added to the table without either fails here.
TEST(CommandTable, EveryCommandIsNamedAndDocumented) {
  std::ifstream in(HANDSET_PROTOCOL_DOC);
  ASSERT_TRUE(in) << HANDSET_PROTOCOL_DOC;
  const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const CommandEntry& entry : CommandTable()) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%X", entry.code);
    EXPECT_FALSE(wire::CommandName(entry.code).empty()) << code;
    // The code as a whole word: 0x101 must not be found inside 0x1011.
    EXPECT_TRUE(std::regex_search(doc, std::regex(std::string(code) + "(?![0-9A-Fa-f])")))
        << code << " is not in docs/protocol.md";
  }
}

TEST(CommandTable, LongResultEntriesAreTheWireLongResults) {
  for (const CommandEntry& entry : CommandTable()) {
    EXPECT_EQ(entry.kind == ReplyKind::kLongResult, wire::IsLongResultCommand(entry.code))
        << std::hex << entry.code;
  }
}

}  // namespace
}  // namespace agent
