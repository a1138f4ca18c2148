// Installing the portal's Set-Cookie values into the handset's real cookie store (cookies.txt of
// a temp handset).
#include "runocm/cookie_install.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cookie_store.h"
#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace runocm {
namespace {

class CookieInstallTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetHandsetRoot(handset_.root()); }

  // "domain name=value" for every cookie in the file, in file order.
  std::vector<std::string> Cookies() {
    std::vector<platform::InternetCookie> cookies;
    platform::ReadInternetCookies(&cookies);
    std::vector<std::string> lines;
    for (const auto& c : cookies) lines.push_back(c.domain + " " + c.name + "=" + c.value);
    return lines;
  }

  testsupport::TempHandset handset_;
};

TEST_F(CookieInstallTest, EveryTokenForTheDomainAfterEmptyingTheIdCookie) {
  EXPECT_EQ(InstallPortalCookie(u"RUNO_ID=abc; path=/; domain=portal.test", u"auth.local"), 3u);
  EXPECT_EQ(Cookies(), (std::vector<std::string>{"portal.test RUNO_ID=abc", "portal.test path=/",
                                                 "portal.test domain=portal.test"}));
  // A later value without the ID cookie still empties it first.
  EXPECT_EQ(InstallPortalCookie(u"B=2; domain=portal.test", u"auth.local"), 2u);
  EXPECT_EQ(Cookies(),
            (std::vector<std::string>{"portal.test RUNO_ID=", "portal.test path=/",
                                      "portal.test domain=portal.test", "portal.test B=2"}));
}

TEST_F(CookieInstallTest, WithoutDomainTheServersHost) {
  EXPECT_EQ(PortalCookieUrl(u"A=1; path=/", u"auth.local"), u"http://auth.local");
  EXPECT_EQ(InstallPortalCookie(u"A=1", u"auth.local"), 1u);
  EXPECT_EQ(Cookies(), (std::vector<std::string>{"auth.local RUNO_ID=", "auth.local A=1"}));
}

TEST_F(CookieInstallTest, ARefusedTokenEndsTheValue) {
  struct Case {
    std::u16string_view value;
    size_t installed;
  } cases[] = {
      {u"A=1; Secure; B=2", 1},  // no "=" in a token
      {u"A=1; =x; B=2", 1},      // nothing before "="
      {u"HttpOnly; A=1", 0},
      {u"A=1; domain=", 0},          // "http://" names no host: nothing is stored
      {u"A=1; domain=bad!host", 0},  // a host the store cannot take
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InstallPortalCookie(c.value, u"auth.local"), c.installed)
        << std::string(c.value.begin(), c.value.end());
  }
  EXPECT_EQ(Cookies(), (std::vector<std::string>{"auth.local RUNO_ID=", "auth.local A=1"}));
}

TEST_F(CookieInstallTest, FifteenTokensAtMost) {
  std::u16string value;
  for (int i = 0; i < 20; ++i) {
    value += u"c" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"=1; ";
  }
  EXPECT_EQ(InstallPortalCookie(value, u"auth.local"), 15u);
  EXPECT_EQ(Cookies().size(), 16u);  // with RUNO_ID
}

TEST_F(CookieInstallTest, LongUrlCut) {
  std::u16string domain(300, u'd');
  std::u16string url = PortalCookieUrl(u"A=1; domain=" + domain, u"auth.local");
  EXPECT_EQ(url.size(), kMaxCookieUrlUnits);
  EXPECT_EQ(url, u"http://" + std::u16string(kMaxCookieUrlUnits - 7, u'd'));
}

}  // namespace
}  // namespace runocm
