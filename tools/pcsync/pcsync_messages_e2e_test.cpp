// What the pcsync program tells when something is missing or asked wrongly: the path and what
// the handset's status means, one JSON document with --json wherever the option stands, and one
// refusal of a storage other than 0 or 1 for every command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/temp_handset.h"
#include "tools/pcsync/pcsync_run_test_util.h"

namespace pcsync {
namespace {

using test::PcsyncRun;
using test::RunPcsync;

TEST(PcsyncMessages, MissingFileIsNamedWithWhatTheStatusMeans) {
  testsupport::TempHandset handset;
  const std::string out = handset.root() + "/out.txt";
  struct Case {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      {{"size", "\\Windows\\nope.txt"}, "\\Windows\\nope.txt: no such file on the handset"},
      {{"get", "\\Windows\\nope.txt", "-o", out},
       "\\Windows\\nope.txt: no such file on the handset"},
      {{"rm", "nope.dcf", "--storage", "1"},
       "nope.dcf on storage 1 (MULTIMEDIA/MOD): no such file on the handset"},
      {{"stat", "nope.dcf"}, "nope.dcf on storage 0 (MULTIMEDIA/MOD): no such file on the handset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    PcsyncRun text = RunPcsync(handset, c.args);
    EXPECT_EQ(text.code, 1) << text.err;
    EXPECT_NE(text.err.find(c.told), std::string::npos) << text.err;

    // --json after the subcommand, as `help` shows the options.
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    PcsyncRun json = RunPcsync(handset, args);
    EXPECT_EQ(json.code, 1) << json.err;
    ASSERT_FALSE(json.json.is_discarded()) << json.out;
    EXPECT_EQ(json.json["ok"], false) << json.out;
    EXPECT_LT(json.json["status"].get<int>(), -1) << json.out;
    EXPECT_NE(json.json.value("meaning", "").find("no such file on the handset"), std::string::npos)
        << json.out;
  }
  EXPECT_FALSE(std::filesystem::exists(out)) << "a failed get wrote its output";
}

TEST(PcsyncMessages, StorageIsZeroOrOneForEveryCommand) {
  testsupport::TempHandset handset;
  const std::string file = handset.root() + "/song.dcf";
  std::ofstream(file) << "audio/x-mp3";
  const std::vector<std::vector<std::string>> commands = {
      {"put", file, "--storage", "2"},
      {"put-app", file, "--category", "MULTIMEDIA/MOD", "--storage", "2"},
      {"sync", handset.root(), "--storage", "2"},
      {"rm", "a.dcf", "--storage", "-1"},
      {"stat", "a.dcf", "--storage", "2"},
      {"mv", "a.dcf", "--to-storage", "2"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    PcsyncRun run = RunPcsync(handset, args);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("takes 0 (internal storage) or 1 (storage card)"), std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace pcsync
