// The authorisation: TryConnect asks QRVCM to dial, TryGATEAuthorize starts GATEAuthorizeThread,
// which asks the portal's authorisation server over HTTP/1.0 on TCP 7060, installs the cookies of
// a 200 answer, records the portal's version and stores the login, and tells the client how it
// went.
#include <chrono>
#include <string>

#include "platform/code_page.h"
#include "platform/debug.h"
#include "qrvcm/include/qrvcm.h"
#include "runocm/auth_exchange.h"
#include "runocm/authorize.h"
#include "runocm/cookie_install.h"
#include "runocm/portal_answer.h"
#include "runocm/settings.h"
#include "runocm/stored_login.h"
#include "runocm/text_buffers.h"

namespace runocm {
namespace {

// How long a new authorisation waits for the one before it to end.
constexpr std::chrono::milliseconds kPreviousThreadWait{3000};
// Header values in UTF-16 take at most this many units, the NUL included.
constexpr size_t kHeaderUnits = 1024 + 1;

std::u16string HostText(const std::string& host) {
  std::u16string text;
  platform::Utf8ToUtf16(host, &text);
  return text;
}

// Takes the header the connection gave as the user-agent string, and keeps it for the other
// portal applications of the handset.
void TakeUserAgentString(CAuthorize& a) {
  std::u16string header = a.m_strUserAgentHeader.Get();
  a.m_strUserAgentString.Set(header);
  WriteText(kLM, kSharedKey, "UA-String", header);
}

// The cookies of a 200 answer, each Set-Cookie value in order; the last one stays as the last
// cookie. Then the portal's version, looked for after the last cookie only.
void TakeCookiesAndVersion(CAuthorize& a, std::string_view answer, const std::u16string& host) {
  for (const HeaderValue& cookie : FindSetCookies(answer)) {
    std::u16string value = FromCodePage(cookie.value, kHeaderUnits);
    a.m_strCookie.Set(value);
    InstallPortalCookie(value, host);
  }
  if (std::optional<std::string> version = FindVersion(answer)) {
    std::u16string text = FromCodePage(*version, kHeaderUnits);
    a.m_strBrowserVersion.Set(text);
    WriteText(kLM, kSharedKey, "Version", text);
  }
}

}  // namespace

bool CAuthorize::TryConnect() {
  std::u16string host = HostText(AuthServerHost());
  QrvSetProxyInfo(m_nProxy.load() != 0 ? 1 : 0, host.c_str(), u"7060");
  return QrvConnect(m_hWnd.load()) == QRV_OK;
}

bool CAuthorize::TryGATEAuthorize() {
  TakeUserAgentString(*this);
  platform::ThreadHandle previous;
  {
    std::lock_guard lock(m_threadMutex);
    previous = m_hAuthThread;
  }
  if (previous.valid() && !previous.IsCurrentThread()) previous.Wait(kPreviousThreadWait);

  std::lock_guard lock(m_threadMutex);
  // One that is still running after the wait runs on beside the new one; unloading waits for it.
  if (m_hAuthThread.valid() && !m_hAuthThread.Finished()) {
    m_forgottenThreads.push_back(m_hAuthThread);
  }
  m_hAuthThread.Close();
  // The library is being unloaded: nothing new may start in its code.
  if (m_authStop.Raised()) return false;
  platform::ThreadHandle thread;
  if (platform::ThreadHandle::Start([this] { GATEAuthorizeThread(); }, &thread) !=
      platform::Result::kOk) {
    platform::DebugPrint("RUNOCM: the authorisation thread could not be started");
    return false;
  }
  m_hAuthThread = thread;
  return true;
}

void CAuthorize::GATEAuthorizeThread() {
  const std::string host = AuthServerHost();
  const std::string user_agent = ToCodePage(m_strUserAgentString.Get(), kMaxUserAgentBytes + 1);
  AuthExchange x = RunAuthExchange(host, ComposeAuthRequest(host, user_agent), m_authStop);
  switch (x.outcome) {
    case ExchangeOutcome::kStopped:
      return;
    case ExchangeOutcome::kLookupFailed:
      PostEvent(RUNO_EVT_AUTH_FAILED, RUNOCM_ERROR_CONNECTING);
      return;
    case ExchangeOutcome::kNetworkFailed:
      if (GetCurState() != ST_IDLE) PostEvent(RUNO_EVT_AUTH_FAILED, RUNOCM_ERROR_CONNECTING);
      return;
    case ExchangeOutcome::kAnswered:
      break;
  }
  switch (GetStatusCode(x.answer)) {
    case 200:
      TakeCookiesAndVersion(*this, x.answer, HostText(host));
      TakeUserAgentString(*this);
      // After a disconnect the answer's cookies and version still count, but nothing more.
      if (GetCurState() == ST_IDLE) return;
      if (m_nSaveLogin.load() == 1) SetRegLoginInfo(*this);
      m_nState = ST_AUTHORIZED;
      PostEvent(RUNO_EVT_AUTHORIZED, 0);
      return;
    case 497:
      PostEvent(RUNO_EVT_PORTAL_497, 0);
      return;
    case 498:
      PostEvent(RUNO_EVT_PORTAL_498, 0);
      return;
    default:
      PostEvent(RUNO_EVT_AUTH_FAILED, RUNOCM_ERROR_UNKNOWN_STATUS);
      return;
  }
}

}  // namespace runocm
