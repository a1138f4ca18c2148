// The authorisation thread against the real local authorisation server: what it sends, how each
// answer is classified and reported to the client window, the cookies and the version it takes,
// the stored login, the state rules, and its ending at unload.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cookie_store.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "runocm/auth_server_fixture.h"
#include "runocm/library_fixture.h"
#include "runocm/settings.h"
#include "runocm/stored_login.h"

namespace runocm {
namespace {

using Clock = std::chrono::steady_clock;
using Event = std::pair<int, intptr_t>;
using Events = std::vector<Event>;

// What the client window got, in order (the test's thread only).
Events g_events;

intptr_t ClientProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                         intptr_t second) {
  if (message == WM_RUNO_NOTIFY) {
    g_events.emplace_back(static_cast<int>(first), second);
    return 0;
  }
  return platform::DefaultWindowProcedure(window, message, first, second);
}

constexpr char16_t kHeader[] = u"KTF21SAM0103100024032000000090123456789 L:1,2,3,4,5";

class AuthorizationTest : public PortalTest {
 protected:
  void SetUp() override {
    LoadOnHandset();
    platform::RegisterWindowClass({"runocm_test_client", &ClientProcedure, false});
    platform::WindowSpec spec;
    spec.class_name = "runocm_test_client";
    client_ = platform::CreateHandsetWindow(spec);
    ASSERT_NE(client_, nullptr);
    g_events.clear();
  }
  void TearDown() override {
    PortalTest::TearDown();
    platform::DestroyHandsetWindow(client_);
    platform::UnregisterWindowClass("runocm_test_client");
  }

  // device.ini's [portal] auth_host.
  void PointAt(const std::string& host) {
    const std::string path = handset_->root() + "/device.ini";
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::string ini =
        std::regex_replace(text.str(), std::regex("auth_host = [^\n]*"), "auth_host = " + host);
    std::ofstream(path, std::ios::trunc) << ini;
  }

  // Starts the server with `args` and points the handset at it.
  void Serve(const std::vector<std::string>& args) {
    ASSERT_TRUE(server_.Start(args));
    PointAt(server_.address());
  }

  // As a connect call leaves the instance: the client window recorded, a state, the header.
  void Connected(int32_t state = ST_CONNECTED) {
    CAuthorize& a = Authorize();
    a.m_hClientWnd = client_;
    a.m_nState = state;
    a.m_strUserAgentHeader.Set(kHeader);
  }

  // Waits for the authorisation thread to end, then takes every message it posted.
  Events Finish(std::chrono::seconds limit = std::chrono::seconds(60)) {
    platform::ThreadHandle thread;
    {
      std::lock_guard lock(Authorize().m_threadMutex);
      thread = Authorize().m_hAuthThread;
    }
    EXPECT_EQ(thread.Wait(limit), platform::Result::kOk);
    Drain();
    return std::exchange(g_events, {});
  }

  void Drain() {
    platform::WindowMessage m;
    while (platform::PeekMessage(&m, true)) platform::DispatchWindowMessage(m);
  }

  std::vector<std::string> CookieLines() {
    std::vector<platform::InternetCookie> cookies;
    platform::ReadInternetCookies(&cookies);
    std::vector<std::string> lines;
    for (const auto& c : cookies) lines.push_back(c.domain + " " + c.name + "=" + c.value);
    return lines;
  }

  std::u16string SharedText(const char* name) {
    char16_t buffer[1100] = {};
    if (!ReadText(kLM, kSharedKey, name, buffer, sizeof buffer)) return u"(missing)";
    return buffer;
  }

  void DeleteSharedLogin() {
    platform::DeleteRegistryValue(kLM, kSharedKey, "RUNOID");
    platform::DeleteRegistryValue(kLM, kSharedKey, "RUNOPWD");
  }

  size_t RequestCount() {
    std::string seen = server_.Requests();
    size_t count = 0;
    for (size_t at = 0; (at = seen.find("GET ", at)) != std::string::npos; ++at) ++count;
    return count;
  }

  std::string RawAnswer(const std::string& bytes) {
    const std::string path = handset_->root() + "/answer.bin";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  platform::WindowHandle client_ = nullptr;
  AuthServer server_;
};

TEST_F(AuthorizationTest, SendsTheRequestWithTheUserAgentHeader) {
  Serve({});
  Connected();
  EXPECT_TRUE(Authorize().TryGATEAuthorize());
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTHORIZED, 0}}));
  std::u16string header(kHeader);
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
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (!c.raw.empty()) args = {"--raw", RawAnswer(c.raw)};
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
    DeleteSharedLogin();
    Serve({"--cookie", "C=" + std::to_string(c.state) + std::to_string(c.save_login), "--version",
           "v" + std::to_string(c.state)});
    Connected(c.state);
    Authorize().m_strID.Set(u"portal-user");
    Authorize().m_strPassword.Set(u"s3cret!");
    Authorize().m_nSaveLogin = c.save_login;
    Authorize().TryGATEAuthorize();
    EXPECT_EQ(Finish(), c.events) << c.state << c.save_login;
    EXPECT_EQ(Authorize().GetCurState(), c.state == ST_IDLE ? ST_IDLE : ST_AUTHORIZED);
    EXPECT_EQ(SharedText("RUNOID") != u"(missing)", c.stored);
    if (c.stored) {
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
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2500));
}

TEST_F(AuthorizationTest, ASilentServerEndsInAFailureWithinTheBound) {
  Serve({"--mode", "silent"});
  Connected();
  auto start = Clock::now();
  Authorize().TryGATEAuthorize();
  EXPECT_EQ(Finish(), (Events{{RUNO_EVT_AUTH_FAILED, -7}}));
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
  for (int i = 0; i < 400 && RequestCount() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Unload raises the stop: both end at once, long before their receive bound.
  start = Clock::now();
  DestroyLibrary();
  portal_loaded_ = false;
  EXPECT_TRUE(first.Finished());
  EXPECT_TRUE(second.Finished());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  Drain();
  EXPECT_EQ(g_events, Events{}) << "an unloading library reports nothing";
}

}  // namespace
}  // namespace runocm
