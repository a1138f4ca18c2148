// The authorisation request's bytes and the readers of the portal's answer.
#include "runocm/portal_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runocm {
namespace {

// The request line, the User-Agent line and the closing empty line each end in CR LF; an empty
// user agent still gives the header, with nothing after its blank.
TEST(AuthRequest, ExactBytes) {
  EXPECT_EQ(ComposeAuthRequest("auth.example", "QRV UA 1"),
            "GET http://auth.example/ HTTP/1.0\r\nUser-Agent: QRV UA 1\r\n\r\n");
  EXPECT_EQ(ComposeAuthRequest("h", ""), "GET http://h/ HTTP/1.0\r\nUser-Agent: \r\n\r\n");
}

// The 400 bytes are cut to 255, so the request is 24 + 12 + 255 + 4 = 295 bytes, well inside the
// buffer that it shares with the answer.
TEST(AuthRequest, UserAgentCutAt255Bytes) {
  std::string request = ComposeAuthRequest("h", std::string(400, 'u'));
  EXPECT_EQ(request, "GET http://h/ HTTP/1.0\r\nUser-Agent: " + std::string(255, 'u') + "\r\n\r\n");
  EXPECT_LT(request.size(), kAuthBufferSize);
}

// Only the three characters after the first blank are read, as atoi reads them: leading white
// space is skipped (" 20" gives 20), a sign is taken ("-12"), and digits stop at the first other
// character or at the end (so "2000" gives 200).
TEST(AuthAnswer, StatusCode) {
  struct Case {
    const char* answer;
    int status;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n", 200},
      {"HTTP/1.0 497 whatever follows", 497},
      {"HTTP/1.1 498 X\r\n", 498},
      {"HTTP/1.0 302 Found\r\n", 302},
      {"HTTP/1.0\r\n200\r\n", 0},  // no blank at all
      {"", 0},
      {"HTTP/1.0 20", 20},       // what was read ends early
      {"HTTP/1.0  200 OK", 20},  // the three characters are " 20"
      {"HTTP/1.0 2x0 OK", 2},    // digits up to the first other character
      {"HTTP/1.0 OK 200", 0},
      {"X -12 ", -12},
      {"HTTP/1.0 2000 OK", 200},
  };
  for (const Case& c : cases) EXPECT_EQ(GetStatusCode(c.answer), c.status) << c.answer;
}

// Each marker begins with a line feed and ends with one blank, so "X-Set-Cookie" and "VER:2.5" are
// missed. With LF-only line ends there is no CR, so the value runs on into the next line, and only
// the final LF is stripped as white space.
TEST(AuthAnswer, HeaderLookup) {
  struct Case {
    const char* answer;
    std::string_view marker;
    bool found;
    const char* value;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nSet-Cookie: A=1\r\n\r\n", kSetCookieMarker, true, "A=1"},
      {"HTTP/1.0 200 OK\r\nset-cookie: a=1\r\n\r\n", kSetCookieMarker, true, "a=1"},
      {"HTTP/1.0 200 OK\r\nSET-COOKIE: a=1\r\n\r\n", kSetCookieMarker, true, "a=1"},
      {"HTTP/1.0 200 OK\r\nver: 2.5\r\n", kVersionMarker, true, "2.5"},
      // Without the blank after the colon the header is not found.
      {"HTTP/1.0 200 OK\r\nSet-Cookie:A=1\r\n\r\n", kSetCookieMarker, false, ""},
      {"HTTP/1.0 200 OK\r\nVER:2.5\r\n", kVersionMarker, false, ""},
      // The name must start a line.
      {"HTTP/1.0 200 OK\r\nX-Set-Cookie: A=1\r\n", kSetCookieMarker, false, ""},
      // White space of every kind is stripped from both ends; inner blanks stay.
      {"HTTP/1.0 200 OK\r\nSet-Cookie: \t\v\f A=1; path=/ \t\r\n", kSetCookieMarker, true,
       "A=1; path=/"},
      // A value without a CR runs to the end of what was read.
      {"HTTP/1.0 200 OK\r\nSet-Cookie: A=1; pa", kSetCookieMarker, true, "A=1; pa"},
      {"HTTP/1.0 200 OK\nSet-Cookie: A=1\nVER: 3\n", kSetCookieMarker, true, "A=1\nVER: 3"},
      {"HTTP/1.0 200 OK\r\nSet-Cookie: \r\n", kSetCookieMarker, true, ""},
  };
  for (const Case& c : cases) {
    std::optional<HeaderValue> header = FindHeader(c.answer, c.marker);
    // ASSERT ends the test at the first case whose presence is wrong.
    ASSERT_EQ(header.has_value(), c.found) << c.answer;
    if (header) {
      EXPECT_EQ(header->value, c.value) << c.answer;
    }
  }
}

// Of the 2000 bytes only 1023 are kept; the CR that ends the line lies past the cut.
TEST(AuthAnswer, LongHeaderValueCutAt1023Bytes) {
  std::string answer = "HTTP/1.0 200 OK\r\nSet-Cookie: " + std::string(2000, 'v') + "\r\n";
  std::optional<HeaderValue> header = FindHeader(answer, kSetCookieMarker);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->value, std::string(kMaxHeaderValueBytes, 'v'));
}

// The second header differs only in letter case. Its value_at points into the answer exactly where
// "B=2" begins.
TEST(AuthAnswer, EverySetCookieInOrder) {
  std::string answer =
      "HTTP/1.0 200 OK\r\nSet-Cookie: RUNO_ID=1\r\nset-cookie: B=2; path=/\r\n"
      "Other: x\r\n\r\n";
  std::vector<HeaderValue> cookies = FindSetCookies(answer);
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0].value, "RUNO_ID=1");
  EXPECT_EQ(cookies[1].value, "B=2; path=/");
  EXPECT_EQ(answer.substr(cookies[1].value_at, 3), "B=2");
  EXPECT_TRUE(FindSetCookies("HTTP/1.0 200 OK\r\n\r\n").empty());
}

// The version is searched only after the last Set-Cookie value. A VER line between two cookies, or
// before the only cookie, is not seen. With no cookie, the marker takes one of the two blanks and
// stripping removes the other, along with the trailing blank.
TEST(AuthAnswer, VersionOnlyAfterTheLastCookie) {
  struct Case {
    const char* answer;
    std::optional<std::string> version;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nSet-Cookie: A=1\r\nVER: 1.0\r\n\r\n", "1.0"},
      {"HTTP/1.0 200 OK\r\nVER:  2.0 beta \r\n\r\n", "2.0 beta"},  // no cookie: whole answer
      {"HTTP/1.0 200 OK\r\nSet-Cookie: A=1\r\nVER: 1.0\r\nSet-Cookie: B=2\r\n\r\n", std::nullopt},
      {"HTTP/1.0 200 OK\r\nVER: 1.0\r\nSet-Cookie: A=1\r\n\r\n", std::nullopt},
      {"HTTP/1.0 200 OK\r\nSet-Cookie: A=1\r\nver: 7\r\n", "7"},
      {"HTTP/1.0 200 OK\r\nSet-Cookie: A=1\r\nVER:7\r\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FindVersion(c.answer), c.version) << c.answer;
}

// Runs of separators give no empty tokens, and a value made only of separators gives none. A tab
// is white space but not a separator, so it stays inside its token.
TEST(CookieTokens, SplitAtSemicolonBlankAndLineFeed) {
  struct Case {
    std::u16string_view value;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u"RUNO_ID=abc; path=/; domain=portal.test",
       {u"RUNO_ID=abc", u"path=/", u"domain=portal.test"}},
      {u";; a=1 ;\n b=2;;", {u"a=1", u"b=2"}},
      {u"", {}},
      {u" ; \n", {}},
      {u"a=1\tb=2", {u"a=1\tb=2"}},  // a tab does not split
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCookieTokens(c.value), c.tokens);
}

// Twenty tokens, "ta=1" to "tt=1", are offered; the fifteen kept are "ta=1" through "to=1" ('a' +
// 14).
TEST(CookieTokens, AtMostFifteen) {
  std::u16string value;
  for (int i = 0; i < 20; ++i)
    value += u"t" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"=1;";
  std::vector<std::u16string> tokens = SplitCookieTokens(value);
  ASSERT_EQ(tokens.size(), kMaxCookieTokens);
  EXPECT_EQ(tokens.front(), u"ta=1");
  EXPECT_EQ(tokens.back(), u"to=1");
}

// The last matching token wins. "domain=" is found anywhere in a token, letter case ignored, so
// "x_Domain=" counts. "domain=" with nothing after it gives an empty string, not none.
TEST(CookieTokens, DomainOfTheLastTokenThatNamesOne) {
  EXPECT_EQ(CookieDomain({u"A=1", u"domain=one.test", u"DOMAIN=two.test"}), u"two.test");
  EXPECT_EQ(CookieDomain({u"A=1", u"x_Domain=odd.test"}), u"odd.test");
  EXPECT_EQ(CookieDomain({u"A=1", u"path=/"}), std::nullopt);
  EXPECT_EQ(CookieDomain({u"domain="}), u"");
}

}  // namespace
}  // namespace runocm
