// Connecting through QRVCM for real: the emulated connection manager brings the data connection
// up, the handset's telephony library answers the WIPI request, and the local authorisation
// server answers the authorisation. The connect calls' cases while online, the full offline
// connect with its events in order, and the connection dropped from outside.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "runocm/authorization_fixture.h"
#include "testsupport/run_command.h"

namespace runocm {
namespace {

class ConnectOnlineTest : public AuthorizationTest {
 protected:
  void SetUp() override {
    AuthorizationTest::SetUp();
    PhoneAnswersWipi();
  }

  // What the network does with a request: "0x10" connects, "none" waits for `handsetctl net`.
  void NetworkOutcome(const std::string& outcome) {
    std::ofstream(handset_->root() + "/network.ini", std::ios::trunc)
        << "[network]\noutcome = " << outcome << "\nconnect_after_ms = 100\n";
  }

  // Dials without authorising and waits for the connection (15, 100, 6 forwarded, 6).
  void DialOnly() {
    ASSERT_EQ(RUNOConnectServer(client_, 0, nullptr, nullptr, 0), 0);
    ASSERT_TRUE(PumpUntilEvents(4)) << g_events.size();
    ASSERT_EQ(RUNOIsOnline(), 0);
    g_events.clear();
  }

  std::string Net(const std::string& verb) {
    return testsupport::RunCommand(
               {HANDSET_HANDSETCTL_PATH, "--handset", handset_->root(), "net", verb},
               "HANDSET_QUIET=1")
        .output;
  }
};

TEST_F(ConnectOnlineTest, FullOfflineConnectThenTheConnectionDropped) {
  Serve({"--cookie", "RUNO_ID=abc; path=/; domain=portal.test", "--version", "2.1"});
  EXPECT_EQ(RUNOConnectServer(client_, 1, u"me", u"secret", 0), 0);
  EXPECT_EQ(Authorize().GetCurState(), ST_CONNECTING);
  ASSERT_TRUE(PumpUntilEvents(6)) << g_events.size();
  EXPECT_EQ(g_events, (Events{{QRV_EVT_DIALING, 0},
                              {QRV_EVT_STATUS, 0x10},
                              {QRV_EVT_CONNECTED, 0},
                              {QRV_EVT_CONNECTED, 0},
                              {RUNO_EVT_AUTHORIZING, 0},
                              {RUNO_EVT_AUTHORIZED, 0}}));
  EXPECT_EQ(Authorize().GetCurState(), ST_AUTHORIZED);
  char16_t id[1024] = {}, password[1024] = {}, cookie[256] = {};
  EXPECT_EQ(RUNOGetLoginInfo(id, password), 0);
  EXPECT_EQ(std::u16string(id), u"me");
  EXPECT_EQ(std::u16string(password), u"secret");
  EXPECT_EQ(RUNOGetCookie(cookie), 0);
  EXPECT_EQ(std::u16string(cookie), u"RUNO_ID=abc; path=/; domain=portal.test");
  EXPECT_EQ(RequestCount(), 1u);

  g_events.clear();
  Net("drop");
  ASSERT_TRUE(PumpUntilEvents(2)) << Net("");
  EXPECT_EQ(g_events, (Events{{QRV_EVT_STATUS, 0x20}, {QRV_EVT_DISCONNECTED, 0}}));
  EXPECT_EQ(Authorize().GetCurState(), ST_IDLE);
  EXPECT_EQ(SharedText("RUNOID"), u"(missing)");
  EXPECT_EQ(SharedText("RUNOPWD"), u"(missing)");
  EXPECT_EQ(RUNOGetLoginInfo(id, password), -10);

  // The next connection still hands out the last cookie: Reset keeps it.
  DialOnly();
  EXPECT_EQ(RUNOGetCookie(cookie), 0);
  EXPECT_EQ(std::u16string(cookie), u"RUNO_ID=abc; path=/; domain=portal.test");
}

TEST_F(ConnectOnlineTest, DialingWithoutAuthorisingSendsNothing) {
  Serve({});
  DialOnly();
  Drain();
  EXPECT_EQ(g_events, Events{}) << "no 7, no 10";
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_EQ(Authorize().GetCurState(), ST_CONNECTED);
}

TEST_F(ConnectOnlineTest, ConnectCallsWhileOnline) {
  Serve({"--cookie", "RUNO_ID=1"});
  DialOnly();  // recorded ID: empty
  struct Case {
    const char* name;
    int32_t authorise;
    const char16_t* id;
    int32_t force;
    int32_t result;
    Events events;
  } cases[] = {
      // No ID and none recorded: the same ID.
      {"same empty ID", 1, nullptr, 0, -8, {}},
      {"authorise 0", 0, u"other", 0, -1, {}},
      {"new ID", 1, u"user", 0, 0, {{RUNO_EVT_AUTHORIZING, 0}, {RUNO_EVT_AUTHORIZED, 0}}},
      {"same ID again", 1, u"user", 0, -8, {}},
      {"same ID, forced", 1, u"user", 1, 0, {{RUNO_EVT_AUTHORIZING, 0}, {RUNO_EVT_AUTHORIZED, 0}}},
  };
  size_t requests = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(RUNOConnectServer(client_, c.authorise, c.id, u"pw", c.force), c.result) << c.name;
    if (c.result == 0) {
      ++requests;
      EXPECT_EQ(Finish(), c.events) << c.name;
      EXPECT_EQ(Authorize().GetCurState(), ST_AUTHORIZED) << c.name;
    } else {
      Drain();
      EXPECT_EQ(std::exchange(g_events, {}), c.events) << c.name;
    }
    EXPECT_EQ(RequestCount(), requests) << c.name;
  }
  EXPECT_EQ(Authorize().m_strID.Get(), u"user");
}

TEST_F(ConnectOnlineTest, BusyWhileQrvcmDials) {
  NetworkOutcome("none");
  ASSERT_EQ(RUNOConnectServer(client_, 1, u"me", u"pw", 0), 0);
  ASSERT_TRUE(PumpUntilEvents(1)) << "dialing";
  const int32_t state = QrvGetCurState();
  EXPECT_TRUE(state == CS_REQUESTED || state == CS_DIALING) << state;
  EXPECT_EQ(RUNOConnectServer(client_, 1, u"other", u"pw", 1), RUNOCM_ERROR_CONNECTING);
  EXPECT_EQ(RUNOConnectServer2(client_, 1, u"other", u"pw", 1, 0), RUNOCM_ERROR_CONNECTING);
  EXPECT_EQ(Authorize().m_strID.Get(), u"me") << "a busy call changes nothing";
  Net("cancel");
  ASSERT_TRUE(PumpUntilEvents(3));
}

}  // namespace
}  // namespace runocm
