// The portal application run as a person runs it, on a temp handset, against the real local
// authorisation server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {

testsupport::CommandOutcome Portal(const testsupport::TempHandset& handset,
                                   std::vector<std::string> args) {
  args.insert(args.begin(), {PORTAL_PATH, "--handset", handset.root()});
  return testsupport::RunCommand(args, "HANDSET_QUIET=1");
}

TEST(PortalApp, AnswersOfflineQueriesAndRefusesWithoutAHandset) {
  testsupport::TempHandset handset;
  testsupport::CommandOutcome status = Portal(handset, {"status", "cookie", "wlan"});
  EXPECT_EQ(status.exit_code, 1) << status.output;  // the cookie needs the connection
  EXPECT_NE(status.output.find("status: offline"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("cookie: -10 not online"), std::string::npos) << status.output;

  testsupport::CommandOutcome wlan = Portal(handset, {"wlan", "on"});
  EXPECT_EQ(wlan.exit_code, 0) << wlan.output;
  EXPECT_NE(wlan.output.find("wlan: on"), std::string::npos) << wlan.output;

  testsupport::CommandOutcome none =
      testsupport::RunCommand({PORTAL_PATH, "--handset", handset.root() + "/missing", "status"});
  EXPECT_EQ(none.exit_code, 3) << none.output;
  EXPECT_EQ(testsupport::RunCommand({PORTAL_PATH, "bogus"}).exit_code, 2);
}

}  // namespace
