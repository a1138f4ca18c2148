// The connect calls, the disconnect and the last cookie, and QRVCM's events as the hidden window
// handles them, on a handset whose data connection is down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runocm/authorization_fixture.h"

namespace runocm {
namespace {

using ConnectCallTest = AuthorizationTest;

// Starts from a marker value, so a missing registry value cannot pass for a real number.
uint32_t SharedNumber(const char* name) {
  uint32_t value = 0xDEADBEEF;
  ReadNumber(kLM, kSharedKey, name, &value);
  return value;
}

// With no window, an offline authorising connect is refused with -1 by both connect calls. The
// state stays idle and no ID is recorded.
TEST_F(ConnectCallTest, OfflineAuthorisingNeedsAWindow) {
  EXPECT_EQ(RUNOConnectServer(nullptr, 1, u"id", u"pw", 0), -1);
  EXPECT_EQ(RUNOConnectServer2(nullptr, 1, u"id", u"pw", 0, 0), -1);
  EXPECT_EQ(Authorize().GetCurState(), ST_IDLE);
  EXPECT_EQ(Authorize().m_strID.Get(), u"");
  // The save-login flag and the browser settings come before the refusal.
  EXPECT_EQ(Authorize().m_nSaveLogin.load(), 1);
  // The browser settings are written to the shared key before the refusal, so this text is already
  // set.
  EXPECT_EQ(SharedText("ServiceType"), u"2");
}

// Authorising is off, so the connected event is only forwarded twice to the client. The state
// moves to connected and no authorisation thread is started.
TEST_F(ConnectCallTest, ConnectedEventWithoutAuthorisingIsForwardedAndRepeatedOnly) {
  Connected(ST_CONNECTING);
  Authorize().m_nAuth = 0;
  platform::PostWindowMessage(Authorize().m_hWnd.load(), WM_QRV_NOTIFY, QRV_EVT_CONNECTED, 0);
  Drain();
  EXPECT_EQ(g_events, (Events{{QRV_EVT_CONNECTED, 0}, {QRV_EVT_CONNECTED, 0}}));
  EXPECT_EQ(Authorize().GetCurState(), ST_CONNECTED);
  // m_hAuthThread is guarded by m_threadMutex, so the lock is held while the handle is read.
  std::lock_guard lock(Authorize().m_threadMutex);
  EXPECT_FALSE(Authorize().m_hAuthThread.valid()) << "no authorisation started";
}

// The authorise flag keeps the 1 that Reset gave it, so the connected event starts the
// authorisation thread against the local server. Finish returns the client's events, ending with
// authorised, and the server's cookie is recorded.
TEST_F(ConnectCallTest, ConnectedEventStartsTheAuthorisation) {
  Serve({"--cookie", "RUNO_ID=7"});
  Connected(ST_CONNECTING);
  platform::PostWindowMessage(Authorize().m_hWnd.load(), WM_QRV_NOTIFY, QRV_EVT_CONNECTED, 0);
  EXPECT_EQ(Finish(), (Events{{QRV_EVT_CONNECTED, 0},
                              {QRV_EVT_CONNECTED, 0},
                              {RUNO_EVT_AUTHORIZING, 0},
                              {RUNO_EVT_AUTHORIZED, 0}}));
  EXPECT_EQ(Authorize().GetCurState(), ST_AUTHORIZED);
  EXPECT_EQ(Authorize().m_strCookie.Get(), u"RUNO_ID=7");
}

// Events other than connected reach the client with their detail unchanged. The disconnected event
// goes back to idle and resets the instance: the authorise flag returns to 1, and the client
// window and the ID are cleared, while the cookie stays.
TEST_F(ConnectCallTest, OtherEventsForwardedUnchangedAndTheDisconnectResets) {
  Connected(ST_AUTHORIZED);
  Authorize().m_nAuth = 0;
  Authorize().m_strID.Set(u"someone");
  Authorize().m_strCookie.Set(u"RUNO_ID=1");
  const platform::WindowHandle hidden = Authorize().m_hWnd.load();
  platform::PostWindowMessage(hidden, WM_QRV_NOTIFY, QRV_EVT_DIALING, 0);
  platform::PostWindowMessage(hidden, WM_QRV_NOTIFY, QRV_EVT_STATUS, 0x10);
  platform::PostWindowMessage(hidden, WM_QRV_NOTIFY, QRV_EVT_CONNECT_FAILED, -6);
  platform::PostWindowMessage(hidden, WM_QRV_NOTIFY, QRV_EVT_DISCONNECTED, 0);
  // After the reset no client is recorded: this one reaches nobody.
  platform::PostWindowMessage(hidden, WM_QRV_NOTIFY, QRV_EVT_LINK_FAILED, 0);
  Drain();
  EXPECT_EQ(g_events, (Events{{QRV_EVT_DIALING, 0},
                              {QRV_EVT_STATUS, 0x10},
                              {QRV_EVT_CONNECT_FAILED, -6},
                              {QRV_EVT_DISCONNECTED, 0}}));
  EXPECT_EQ(Authorize().GetCurState(), ST_IDLE);
  EXPECT_EQ(Authorize().GetAuth(), 1);
  EXPECT_EQ(Authorize().m_hClientWnd.load(), nullptr);
  EXPECT_EQ(Authorize().m_strID.Get(), u"");
  EXPECT_EQ(Authorize().m_strCookie.Get(), u"RUNO_ID=1") << "the last cookie stays";
}

// While offline, the disconnect writes its argument to CloseAll in the shared key and goes idle
// without posting anything to the client.
TEST_F(ConnectCallTest, OfflineDisconnectWritesCloseAllAndGoesIdle) {
  Connected(ST_AUTHORIZED);
  EXPECT_EQ(RUNODisconnectServer(3), 0);
  EXPECT_EQ(SharedNumber("CloseAll"), 3u);
  EXPECT_EQ(Authorize().GetCurState(), ST_IDLE);
  Drain();
  EXPECT_EQ(g_events, Events{});
}

// Offline, the cookie getter returns -10 and leaves the caller's buffer as it was, even though a
// cookie is recorded.
TEST_F(ConnectCallTest, NoCookieWhileOffline) {
  Authorize().m_strCookie.Set(u"RUNO_ID=1");
  char16_t cookie[256] = u"untouched";
  EXPECT_EQ(RUNOGetCookie(cookie), -10);
  EXPECT_EQ(std::u16string(cookie), u"untouched");
}

}  // namespace
}  // namespace runocm
