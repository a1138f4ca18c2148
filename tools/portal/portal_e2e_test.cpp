// The portal application run as a person runs it, on a temp handset, against the real local
// authorisation server.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "handset/orblib/phone_settings.h"
#include "runocm/auth_server_fixture.h"
#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {

// Runs the built portal binary with the temp handset prepended as --handset, passing
// HANDSET_QUIET=1 as an environment setting.
testsupport::CommandOutcome Portal(const testsupport::TempHandset& handset,
                                   std::vector<std::string> args) {
  args.insert(args.begin(), {PORTAL_PATH, "--handset", handset.root()});
  return testsupport::RunCommand(args, "HANDSET_QUIET=1");
}

TEST(PortalApp, AnswersOfflineQueriesAndRefusesWithoutAHandset) {
  testsupport::TempHandset handset;
  // Offline, status succeeds and cookie then fails with -10, so the run stops before wlan and
  // exits with 1.
  testsupport::CommandOutcome status = Portal(handset, {"status", "cookie", "wlan"});
  EXPECT_EQ(status.exit_code, 1) << status.output;  // the cookie needs the connection
  EXPECT_NE(status.output.find("status: offline"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("cookie: -10 not online"), std::string::npos) << status.output;

  testsupport::CommandOutcome wlan = Portal(handset, {"wlan", "on"});
  EXPECT_EQ(wlan.exit_code, 0) << wlan.output;
  // wlan on switches the radio and then reads it back; the temp handset reports on.
  EXPECT_NE(wlan.output.find("wlan: on"), std::string::npos) << wlan.output;

  // A handset folder that does not exist gives exit 3, and an unknown subcommand, rejected by the
  // parser, gives 2.
  testsupport::CommandOutcome none =
      testsupport::RunCommand({PORTAL_PATH, "--handset", handset.root() + "/missing", "status"});
  EXPECT_EQ(none.exit_code, 3) << none.output;
  EXPECT_EQ(testsupport::RunCommand({PORTAL_PATH, "bogus"}).exit_code, 2);
}

TEST(PortalApp, ConnectsAuthorisesAndCurlSendsTheCookies) {
  testsupport::TempHandset handset;  // its telephony library answers the WIPI request
  handset::PhoneSettings phone;
  // These are the telephony settings the library answers from; the profile string must reach the
  // server verbatim as the User-Agent.
  phone.wipi_min = "01612345678";
  phone.profile = "JMB22HX09031032024022111612345678;;;;;";  // the header this model sends
  std::string error;
  ASSERT_TRUE(handset::SavePhoneSettings(handset.root(), phone, &error)) << error;
  runocm::AuthServer server;
  // The server is told which cookies and version to hand out; the first --cookie value carries its
  // own path and domain attributes.
  ASSERT_TRUE(server.Start({"--cookie", "RUNO_ID=abc; path=/; domain=portal.test", "--cookie",
                            "SESSION=77", "--version", "1.0"}));
  {
    // Points device.ini's auth_host line at the local server by rewriting the whole file in place.
    std::stringstream ini;
    ini << std::ifstream(handset.root() + "/device.ini").rdbuf();
    std::ofstream(handset.root() + "/device.ini", std::ios::trunc) << std::regex_replace(
        ini.str(), std::regex("auth_host = [^\n]*"), "auth_host = " + server.address());
  }

  testsupport::CommandOutcome run =
      Portal(handset, {"connect", "--id", "me", "--password", "pw", "login", "cookie"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Lines are checked in this order but need not be contiguous, because each is searched from the
  // end of the previous match. Each line is a substring; for example, "cookies.txt: 5 cookies"
  // matches the tail of the cookie file's full path line. Each "; "-separated piece of the first
  // cookie is expected as its own portal.test entry.
  const std::string expected_in_order[] = {
      "connect: 0 ok\n",
      "event 15 QRV_EVT_DIALING 0\n",
      "event 100 QRV_EVT_STATUS 0x10 (connected)\n",
      "event 6 QRV_EVT_CONNECTED 0\n",
      "event 6 QRV_EVT_CONNECTED 0\n",
      "event 7 RUNO_EVT_AUTHORIZING 0\n",
      "event 10 RUNO_EVT_AUTHORIZED 0\n",
      "cookies.txt: 5 cookies\n",
      "  portal.test / RUNO_ID=abc\n",
      "  portal.test / path=/\n",
      "  portal.test / domain=portal.test\n",
      "  " + server.address() + " / RUNO_ID=\n",
      "  " + server.address() + " / SESSION=77\n",
      "portal version: 1.0\n",
      "login: 0 ok id \"me\" password \"pw\"\n",
      "cookie: 0 ok \"SESSION=77\"\n",
  };
  // The portal library sent the profile string as its User-Agent header.
  EXPECT_NE(server.Requests().find("\r\nUser-Agent: JMB22HX09031032024022111612345678;;;;;\r\n"),
            std::string::npos)
      << server.Requests();
  size_t at = 0;
  for (const std::string& line : expected_in_order) {
    size_t found = run.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after offset " << at << " in:\n"
                                        << run.output;
    at = found + line.size();
  }

  // curl, given the handset's cookie file, sends what the portal installed for that host.
  testsupport::CommandOutcome curl = testsupport::RunCommand(
      {"curl", "-s", "-m", "20", "-o", "/dev/null", "-b", handset.root() + "/cookies.txt",
       "http://" + server.address() + ":7060/"});
  // With a file name, -b makes curl load the handset's cookie file for this one request.
  EXPECT_EQ(curl.exit_code, 0) << curl.output;
  // Both cookies of that host, in the order curl chooses.
  const std::string requests = server.Requests();
  std::smatch cookie;
  ASSERT_TRUE(std::regex_search(requests, cookie, std::regex("\r\nCookie: ([^\r]*)\r\n")))
      << requests;
  // Only the two cookies stored for the server's address apply to this host, so exactly those are
  // expected, in either order.
  EXPECT_TRUE(cookie[1] == "RUNO_ID=; SESSION=77" || cookie[1] == "SESSION=77; RUNO_ID=")
      << requests;
}

}  // namespace
