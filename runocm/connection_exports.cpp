// The connect calls, the disconnect, the on-demand authorisation and the last cookie, and what
// the hidden window does with QRVCM's connection events.
#include <string_view>

#include "qrvcm/include/qrvcm.h"
#include "qrvcm/text_field.h"
#include "runocm/authorize.h"
#include "runocm/export_guard.h"
#include "runocm/include/runocm.h"
#include "runocm/settings.h"
#include "runocm/user_agent.h"

namespace runocm {
namespace {

constexpr int32_t kArgument = -1;
constexpr int32_t kSameId = -8;
constexpr int32_t kOffline = -10;

struct ConnectCall {
  platform::WindowHandle client = nullptr;
  int32_t authorise = 0;
  const char16_t* id = nullptr;
  const char16_t* password = nullptr;
  int32_t force = 0;
  bool second = false;  // RUNOConnectServer2: goes on without a header online; its own proxy flag
  int32_t proxy = 1;
};

void Record(CAuthorize& a, const ConnectCall& call, std::u16string_view id,
            std::u16string_view password) {
  a.m_hClientWnd = call.client;
  a.m_nAuth = call.authorise;
  a.m_strID.Set(id);
  a.m_strPassword.Set(password);
}

int32_t ConnectServer(CAuthorize& a, const ConnectCall& call) {
  const int32_t connection = QrvGetCurState();
  if (connection == CS_REQUESTED || connection == CS_DIALING) return RUNOCM_ERROR_CONNECTING;

  std::u16string_view id = qrvcm::CallerText(call.id);
  std::u16string_view password = qrvcm::CallerText(call.password);
  // Only a login with both parts is stored once the portal accepts it.
  if (!id.empty() && !password.empty()) {
    a.m_nSaveLogin = 1;
  } else {
    a.m_nSaveLogin = 0;
    id = {};
    password = {};
  }
  CopyBrowserSettings();

  if (QrvIsOnline() == QRV_OK) {
    if (a.m_strID.Get() == id && call.force == 0) return kSameId;
    if (call.authorise == 0) return kArgument;
    char16_t header[qrvcm::WideText::kCapacity] = {};
    const bool got = QrvGetUserAgentHeader(header) == QRV_OK;
    if (!call.second && (!got || header[0] == u'\0')) return RUNOCM_ERROR_CONNECTING;
    if (got) a.m_strUserAgentHeader.Set(header);
    a.m_nState = ST_CONNECTED;
    Record(a, call, id, password);
    a.m_nProxy = 1;
    a.PostEvent(RUNO_EVT_AUTHORIZING, 0);
    a.TryGATEAuthorize();
    return 0;
  }

  // Offline: the authorisation follows the connection's event, which needs a window to go to.
  if (call.authorise != 0 && call.client == nullptr) return kArgument;
  a.m_nState = ST_CONNECTING;
  Record(a, call, id, password);
  a.m_nProxy = call.second ? call.proxy : 1;
  return a.TryConnect() ? 0 : RUNOCM_ERROR_CONNECTING;
}

}  // namespace

void CAuthorize::OnConnectionEvent(int32_t event, intptr_t detail) {
  // The client sees QRVCM's events first, unchanged.
  PostEvent(event, detail);
  if (event == QRV_EVT_CONNECTED) {
    m_nState = ST_CONNECTED;
    PostEvent(QRV_EVT_CONNECTED, 0);
    if (GetAuth() != 0) {
      PostEvent(RUNO_EVT_AUTHORIZING, 0);
      char16_t header[qrvcm::WideText::kCapacity] = {};
      if (QrvGetUserAgentHeader(header) == QRV_OK) m_strUserAgentHeader.Set(header);
      TryGATEAuthorize();
    }
  } else if (event == QRV_EVT_DISCONNECTED) {
    Reset();
    m_nState = ST_IDLE;
  }
}

}  // namespace runocm

using namespace runocm;

extern "C" {

RUNOCM_EXPORT int32_t RUNOCheckUserNum(const char16_t* number) {
  return Guarded(kArgument, [&](CAuthorize& a) {
    if (number == nullptr) return kArgument;
    // Longer text than a field holds is no number of 10 or 13 units either.
    std::u16string_view text = qrvcm::CallerText(number);
    if (text.size() != 10 && text.size() != 13) return kArgument;
    a.m_strUserNum.Set(text);
    a.TryGATEAuthorize();
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOConnectServer(struct HandsetWindow* client, int32_t authorise,
                                        const char16_t* id, const char16_t* password,
                                        int32_t force) {
  return Guarded(RUNOCM_ERROR_CONNECTING, [&](CAuthorize& a) {
    return ConnectServer(a, ConnectCall{client, authorise, id, password, force, false, 1});
  });
}

RUNOCM_EXPORT int32_t RUNOConnectServer2(struct HandsetWindow* client, int32_t authorise,
                                         const char16_t* id, const char16_t* password,
                                         int32_t force, int32_t proxy) {
  return Guarded(RUNOCM_ERROR_CONNECTING, [&](CAuthorize& a) {
    return ConnectServer(a, ConnectCall{client, authorise, id, password, force, true, proxy});
  });
}

RUNOCM_EXPORT int32_t RUNODisconnectServer(int32_t close_all) {
  return Guarded(kOffline, [&](CAuthorize& a) {
    // Nothing on the handset reads it back; other portal software may.
    WriteNumber(kLM, kSharedKey, "CloseAll", static_cast<uint32_t>(close_all));
    a.m_nState = ST_IDLE;
    if (QrvIsOnline() != QRV_OK) return 0;
    return QrvDisconnect() == QRV_OK ? 0 : kOffline;
  });
}

RUNOCM_EXPORT int32_t RUNOGetCookie(char16_t* cookie) {
  return Guarded(kOffline, [&](CAuthorize& a) {
    if (QrvIsOnline() != QRV_OK) return kOffline;
    a.m_strCookie.CopyTo(cookie, qrvcm::WideText::kCapacity);
    return 0;
  });
}

}  // extern "C"
