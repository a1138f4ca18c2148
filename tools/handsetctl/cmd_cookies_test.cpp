// handsetctl cookies, run as the real binary on a handset whose cookie store holds cookies.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cookie_store.h"
#include "platform/handset_root.h"
#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace handsetctl {
namespace {

// Runs the built handsetctl as a child process on the given handset folder and returns its output,
// with the exit code through the pointer.
std::string Cookies(const std::string& root, int* exit_code) {
  testsupport::CommandOutcome run =
      testsupport::RunCommand({HANDSET_HANDSETCTL_PATH, "--handset", root, "cookies"});
  *exit_code = run.exit_code;
  return run.output;
}

// Lists an empty store first, then sets two cookies through the platform API in this process and
// checks that the child process lists them.
TEST(CookiesCommand, ListsTheCookieFile) {
  testsupport::TempHandset handset;
  // Points this process at the temporary handset so SetInternetCookie writes the same cookie file
  // the child reads.
  platform::SetHandsetRoot(handset.root());
  platform::ReloadDevice();
  int exit_code = -1;
  std::string empty = Cookies(handset.root(), &exit_code);
  EXPECT_EQ(exit_code, 0) << empty;
  EXPECT_NE(empty.find("cookies.txt: 0 cookies"), std::string::npos) << empty;

  // An empty value with no domain or expiry, listed as a host-only session cookie with nothing
  // after "RUNO_ID=".
  ASSERT_EQ(platform::SetInternetCookie(u"http://portal.example.com/", u"RUNO_ID=;"),
            platform::Result::kOk);
  // The domain attribute gives the "+sub" mark; no expiry makes it a session cookie, and secure
  // adds the flag after "session".
  ASSERT_EQ(platform::SetInternetCookie(u"http://portal.example.com/",
                                        u"SID=\uAC00abc; domain=.example.com; secure"),
            platform::Result::kOk);
  std::string listed = Cookies(handset.root(), &exit_code);
  EXPECT_EQ(exit_code, 0) << listed;
  EXPECT_NE(listed.find("cookies.txt: 2 cookies"), std::string::npos) << listed;
  // The double spaces match the layout of List's printf.
  EXPECT_NE(listed.find("portal.example.com  /  RUNO_ID=  (session)"), std::string::npos) << listed;
  // The value travels in the handset's code page and is shown as text.
  EXPECT_NE(listed.find(".example.com +sub  /  SID=\xEA\xB0\x80"
                        "abc  (session secure)"),
            std::string::npos)
      << listed;
}

}  // namespace
}  // namespace handsetctl
