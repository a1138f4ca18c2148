// The instance as the library makes it at load: its hidden window on the loading thread, its
// first state, and what Reset clears and keeps.
#include "runocm/authorize.h"

#include <gtest/gtest.h>

#include "platform/window.h"
#include "runocm/library_fixture.h"

namespace runocm {
namespace {

using AuthorizeTest = PortalTest;

// Loading makes exactly what the constructor sets up: the hidden window, registered as the
// instance, and the first values of the state, the authorise flag, the save-login flag and the
// client window. The window is looked up by its class name, which must find this instance's own
// window, and it must be hidden, since it exists only to receive QRVCM's events.
TEST_F(AuthorizeTest, LoadMakesTheHiddenWindowOnTheLoadingThreadAndStartsIdle) {
  LoadOnHandset();
  CAuthorize& instance = Authorize();
  EXPECT_EQ(Instance(), &instance);
  ASSERT_NE(instance.m_hWnd.load(), nullptr);
  EXPECT_EQ(platform::FindLocalWindow(kHiddenWindowClass), instance.m_hWnd.load());
  EXPECT_FALSE(platform::IsWindowVisible(instance.m_hWnd.load()));
  EXPECT_EQ(instance.GetCurState(), ST_IDLE);
  EXPECT_EQ(instance.GetAuth(), 1);
  EXPECT_EQ(instance.m_nSaveLogin.load(), 0);
  EXPECT_EQ(instance.m_hClientWnd.load(), nullptr);
}

// The destructor destroys the window, then unregisters its class, then clears the instance. That
// order lets the next construction register the class again and make a new window.
TEST_F(AuthorizeTest, UnloadRemovesTheWindowAndItsClassSoALaterLoadMakesThemAgain) {
  LoadOnHandset();
  DestroyLibrary();
  EXPECT_EQ(Instance(), nullptr);
  EXPECT_EQ(platform::FindLocalWindow(kHiddenWindowClass), nullptr);
  ConstructLibrary();
  EXPECT_NE(Authorize().m_hWnd.load(), nullptr);
}

// Every field is first set away from its initial value, so each check below shows whether Reset
// cleared it or kept it.
TEST_F(AuthorizeTest, ResetClearsTheSessionButKeepsCookieStateFlagsAndApplicationText) {
  LoadOnHandset();
  CAuthorize& instance = Authorize();
  instance.m_nAuth = 0;
  // Any non-null handle will do here: Reset only has to clear it.
  instance.m_hClientWnd = instance.m_hWnd.load();
  instance.m_strID.Set(u"id");
  instance.m_strPassword.Set(u"pw");
  instance.m_strUserAgentHeader.Set(u"header");
  instance.m_strUserAgentString.Set(u"string");
  instance.m_strUserNum.Set(u"0101234567");
  instance.m_strBrowserVersion.Set(u"1.0");
  instance.m_strCookie.Set(u"RUNO_ID=abc");
  instance.m_nState = ST_AUTHORIZED;
  instance.m_nSaveLogin = 1;
  instance.m_nProxy = 1;
  instance.m_strAppKindNVersion.Set(u"game 1.2");

  instance.Reset();

  EXPECT_EQ(instance.GetAuth(), 1);
  EXPECT_EQ(instance.m_hClientWnd.load(), nullptr);
  for (const WideText* cleared :
       {&instance.m_strID, &instance.m_strPassword, &instance.m_strUserAgentHeader,
        &instance.m_strUserAgentString, &instance.m_strUserNum}) {
    EXPECT_TRUE(cleared->Empty());
  }
  // The browser version has a larger type than the other texts, so it is checked apart from the
  // loop.
  EXPECT_TRUE(instance.m_strBrowserVersion.Empty());
  // The cookie outlives Reset so that a later connection can still hand it out.
  EXPECT_EQ(instance.m_strCookie.Get(), u"RUNO_ID=abc");
  EXPECT_EQ(instance.GetCurState(), ST_AUTHORIZED);
  EXPECT_EQ(instance.m_nSaveLogin.load(), 1);
  EXPECT_EQ(instance.m_nProxy.load(), 1);
  EXPECT_EQ(instance.m_strAppKindNVersion.Get(), u"game 1.2");
}

}  // namespace
}  // namespace runocm
