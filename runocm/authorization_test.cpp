// The authorisation thread against the real local authorisation server: what it sends, how each
// answer is classified and reported to the client window, the cookies and the version it takes,
// the stored login, the state rules, and its ending at unload.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runocm/authorization_fixture.h"
#include "runocm/stored_login.h"

namespace runocm {
namespace {

TEST_F(AuthorizationTest, SendsTheRequestWithTheUserAgentHeader) {
  Serve({});
  Connected();
  EXPECT_TRUE(Authorize().TryGATEAuthorize());
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTHORIZED, 0}}));
  std::u16string header(kHeader);
  // The request is the GET line for the server's own address and a User-Agent line carrying
  // kHeader, each UTF-16 unit narrowed to one byte (the header is plain ASCII); the same header is
  // also kept in the shared key as UA-String and in m_strUserAgentString.
  EXPECT_EQ(server_.Requests(), "GET http://" + server_.address() + "/ HTTP/1.0\r\nUser-Agent: " +
                                    std::string(header.begin(), header.end()) + "\r\n\r\n");
  EXPECT_EQ(SharedText("UA-String"), kHeader);
  EXPECT_EQ(Authorize().m_strUserAgentString.Get(), kHeader);
}

TEST_F(AuthorizationTest, EachAnswerReportedAsItsStatusSays) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string raw;  // when set: exactly these bytes
    Events events;
    int32_t state;
  } cases[] = {
      {"200", {}, "", {{RUNO_EVT_AUTHORIZED, 0}}, ST_AUTHORIZED},
      {"497", {"--status", "497"}, "", {{RUNO_EVT_PORTAL_497, 0}}, ST_CONNECTED},
      {"497 and any text",
       {},
       "HTTP/1.0 497 anything at all",
       {{RUNO_EVT_PORTAL_497, 0}},
       ST_CONNECTED},
      {"498", {"--status", "498"}, "", {{RUNO_EVT_PORTAL_498, 0}}, ST_CONNECTED},
      {"302", {"--status", "302"}, "", {{RUNO_EVT_AUTH_FAILED, -9}}, ST_CONNECTED},
      {"no blank", {}, "HTTP/1.0\r\n\r\n", {{RUNO_EVT_AUTH_FAILED, -9}}, ST_CONNECTED},
      {"closed at once", {"--mode", "close"}, "", {{RUNO_EVT_AUTH_FAILED, -9}}, ST_CONNECTED},
      {"reset", {"--mode", "reset"}, "", {{RUNO_EVT_AUTH_FAILED, -7}}, ST_CONNECTED},
  };
  // Only the 200 moves the state to ST_AUTHORIZED. 497 and 498 are told from the code alone,
  // whatever text follows it; any other status, a status line with no code, and an answer closed
  // empty all give -9, while a reset gives -7.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (!c.raw.empty()) args = {"--raw", RawAnswer(c.raw)};
    // Each case restarts the server on a fresh loopback address and points device.ini at it, so no
    // case sees another's requests.
    Serve(args);
    Connected();
    Authorize().TryGATEAuthorize();
    EXPECT_EQ(Finish(), c.events) << c.name;
    EXPECT_EQ(Authorize().GetCurState(), c.state) << c.name;
  }
}

TEST_F(AuthorizationTest, TwoCookiesInstalledInOrderTheSecondKept) {
  Serve({"--cookie", "RUNO_ID=abc; path=/; domain=portal.test", "--cookie", "SESSION=2",
         "--version", "1.0"});
  Connected();
  Authorize().TryGATEAuthorize();
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTHORIZED, 0}}));
  // The second value names no domain: it goes to the server's host, emptying RUNO_ID there too.
  EXPECT_EQ(CookieLines(),
            (std::vector<std::string>{
                "portal.test RUNO_ID=abc", "portal.test path=/", "portal.test domain=portal.test",
                server_.address() + " RUNO_ID=", server_.address() + " SESSION=2"}));
  // m_strCookie holds only the last Set-Cookie value, and VER's value goes both to the instance
  // and to the shared Version.
  EXPECT_EQ(Authorize().m_strCookie.Get(), u"SESSION=2");
  EXPECT_EQ(Authorize().m_strBrowserVersion.Get(), u"1.0");
  EXPECT_EQ(SharedText("Version"), u"1.0");
}

TEST_F(AuthorizationTest, HeaderNamesInAnyCaseAndOnlyWithTheBlank) {
  Serve({"--raw", RawAnswer("HTTP/1.0 200 OK\r\nset-cookie: low=1; domain=portal.test\r\n"
                            "Set-Cookie:nob=2\r\nver: 3.1\r\n\r\n")});
  Connected();
  Authorize().TryGATEAuthorize();
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTHORIZED, 0}}));
  // Both lower-case names are matched, but Set-Cookie:nob=2, with no blank after the colon,
  // installs nothing; as in the cookie test, RUNO_ID is emptied at the cookie's domain before its
  // pairs go in.
  EXPECT_EQ(CookieLines(), (std::vector<std::string>{"portal.test RUNO_ID=", "portal.test low=1",
                                                     "portal.test domain=portal.test"}));
  EXPECT_EQ(Authorize().m_strBrowserVersion.Get(), u"3.1");
}

TEST_F(AuthorizationTest, VersionBeforeTheLastCookieIsNotSeen) {
  WriteText(kLM, kSharedKey, "Version", u"0.9");
  Serve({"--raw", RawAnswer("HTTP/1.0 200 OK\r\nSet-Cookie: A=1\r\nVER: 2.0\r\n"
                            "Set-Cookie: B=2\r\n\r\n")});
  Connected();
  Authorize().TryGATEAuthorize();
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTHORIZED, 0}}));
  // VER came before the last Set-Cookie, so it is missed: the instance's version is empty, while
  // the shared Version keeps its earlier 0.9.
  EXPECT_EQ(Authorize().m_strBrowserVersion.Get(), u"");
  EXPECT_EQ(SharedText("Version"), u"0.9");
  EXPECT_EQ(Authorize().m_strCookie.Get(), u"B=2");
}

TEST_F(AuthorizationTest, LoginStoredOnlyWhenAskedAndNotIdle) {
  struct Case {
    int32_t state;
    int32_t save_login;
    bool stored;
    Events events;
  } cases[] = {
      {ST_CONNECTED, 1, true, {{RUNO_EVT_AUTHORIZED, 0}}},
      {ST_CONNECTED, 0, false, {{RUNO_EVT_AUTHORIZED, 0}}},
      // After a disconnect: the cookie and version still taken, nothing else.
      {ST_IDLE, 1, false, {}},
  };
  for (const Case& c : cases) {
    // Cleared first, so the check below sees only what this case wrote.
    DeleteSharedLogin();
    // The cookie and version carry the case's state and save flag, so each case's values differ
    // from the one before.
    Serve({"--cookie", "C=" + std::to_string(c.state) + std::to_string(c.save_login), "--version",
           "v" + std::to_string(c.state)});
    Connected(c.state);
    Authorize().m_strID.Set(u"portal-user");
    Authorize().m_strPassword.Set(u"s3cret!");
    Authorize().m_nSaveLogin = c.save_login;
    Authorize().TryGATEAuthorize();
    EXPECT_EQ(Finish(), c.events) << c.state << c.save_login;
    // An idle instance stays idle; any other becomes ST_AUTHORIZED whether or not the login is
    // saved.
    EXPECT_EQ(Authorize().GetCurState(), c.state == ST_IDLE ? ST_IDLE : ST_AUTHORIZED);
    EXPECT_EQ(SharedText("RUNOID") != u"(missing)", c.stored);
    if (c.stored) {
      // The stored values are encoded; DecodeLogin must give back exactly what was set.
      EXPECT_EQ(DecodeLogin(SharedText("RUNOID")), u"portal-user");
      EXPECT_EQ(DecodeLogin(SharedText("RUNOPWD")), u"s3cret!");
    }
    std::string cookie = "C=" + std::to_string(c.state) + std::to_string(c.save_login);
    EXPECT_EQ(Authorize().m_strCookie.Get(), std::u16string(cookie.begin(), cookie.end()));
  }
}

TEST_F(AuthorizationTest, IdleStateSilencesOnlyTheSuccessAndTheNetworkFailure) {
  struct Case {
    std::vector<std::string> args;
    Events events;
  } cases[] = {
      {{"--mode", "reset"}, {}},
      {{"--status", "497"}, {{RUNO_EVT_PORTAL_497, 0}}},
      {{"--status", "498"}, {{RUNO_EVT_PORTAL_498, 0}}},
      {{"--status", "500"}, {{RUNO_EVT_AUTH_FAILED, -9}}},
  };
  // In ST_IDLE a reset reports nothing, yet 497, 498 and other statuses are still reported, and
  // the state never changes.
  for (const Case& c : cases) {
    Serve(c.args);
    Connected(ST_IDLE);
    Authorize().TryGATEAuthorize();
    EXPECT_EQ(Finish(), c.events) << c.args[1];
    EXPECT_EQ(Authorize().GetCurState(), ST_IDLE);
  }
}

TEST_F(AuthorizationTest, NameLookupFailingFiveTimesIsReportedInEveryState) {
  PointAt("no-such-portal.invalid");
  Connected(ST_IDLE);
  auto start = Clock::now();
  Authorize().TryGATEAuthorize();
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTH_FAILED, -7}}));
  // Five failed lookups, each followed by a 500 ms pause: 5 × 500 = 2500 ms at least, and unlike a
  // reset, the -7 is reported even from ST_IDLE.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(AuthorizationTest, ASilentServerEndsInAFailureWithinTheBound) {
  Serve({"--mode", "silent"});
  Connected();
  auto start = Clock::now();
  Authorize().TryGATEAuthorize();
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTH_FAILED, -7}}));
  // The request is sent once, then the 10 s receive bound runs out and counts as a network
  // failure, -7; there is no second attempt.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(RequestCount(), 1u);
}

TEST_F(AuthorizationTest, CheckUserNumTakesTenOrThirteenUnits) {
  Serve({});
  Connected();
  struct Case {
    const char16_t* number;
    int32_t result;
  } cases[] = {
      {u"0101234567", 0}, {u"0101234567890", 0}, {u"01012345678", -1}, {u"", -1}, {nullptr, -1}};
  // Ten and thirteen units are taken, and each starts an authorisation, so the count of accepted
  // numbers must match the requests the server saw; eleven units, an empty number and null give -1
  // and leave m_strUserNum at the last accepted number.
  int requests = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(RUNOCheckUserNum(c.number), c.result);
    if (c.result == 0) {
      ++requests;
      EXPECT_EQ(Authorize().m_strUserNum.Get(), c.number);
      EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTHORIZED, 0}}));
    }
  }
  EXPECT_EQ(Authorize().m_strUserNum.Get(), u"0101234567890");
  // The 11-unit number and the missing ones started nothing.
  EXPECT_EQ(RequestCount(), static_cast<size_t>(requests));
}

TEST_F(AuthorizationTest, ASecondThreadStartsBesideOneThatDidNotEndAndUnloadEndsBoth) {
  Serve({"--mode", "silent"});
  Connected();
  Authorize().TryGATEAuthorize();
  platform::ThreadHandle first;
  {
    std::lock_guard lock(Authorize().m_threadMutex);
    first = Authorize().m_hAuthThread;
  }
  auto start = Clock::now();
  Authorize().TryGATEAuthorize();  // waits 3000 ms for the first, then starts beside it
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_FALSE(first.Finished());
  platform::ThreadHandle second;
  {
    std::lock_guard lock(Authorize().m_threadMutex);
    second = Authorize().m_hAuthThread;
  }
  // Up to 400 × 25 ms = 10 s for the second request to arrive, so both threads sit in their
  // receive wait when the library goes.
  for (int i = 0; i < 400 && RequestCount() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Unload raises the stop: both end at once, long before their receive bound.
  start = Clock::now();
  DestroyLibrary();
  portal_loaded_ = false;
  EXPECT_TRUE(first.Finished());
  EXPECT_TRUE(second.Finished());
  // Five seconds is well under the 10 s receive bound, so only the stop can have ended them.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  Drain();
  EXPECT_EQ(g_events, Events{}) << "an unloading library reports nothing";
}

}  // namespace
}  // namespace runocm
