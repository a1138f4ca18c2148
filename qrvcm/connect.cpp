// Bringing the data connection up: QrvConnect on the caller's thread, then the connect thread
// (WIPI request, user-agent header, the request to the connection manager), and model code 15's
// timer on the hidden window.
#include <string>

#include "platform/connection_manager.h"
#include "platform/message_queue.h"
#include "platform/time_scale.h"
#include "qrvcm/data_connection.h"
#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"
#include "qrvcm/telephony.h"

namespace qrvcm {
namespace {

// The telephony library's network status byte when another program holds a data call.
constexpr int8_t kOtherAppDataCall = 2;

constexpr std::string_view kWiBroKey = "SOFTWARE\\Orvanta\\WiBroCM";
constexpr uint32_t kWiBroLinkUp = 3;

// The destination the handset's settings name for the carrier's network.
constexpr std::string_view kCarrierDestination = "ISP 설정";
constexpr std::string_view kGprsConnectionName = "QRV IE GPRS";
constexpr std::string_view kWirelessInternetName = "무선 인터넷";
constexpr std::string_view kPortalAddress = "http://portal.qrv.co.kr/";

// The destination network for the current model code; false when it cannot be found. The
// events a failure needs are posted here.
bool ChooseNetwork(int32_t model_code, const CDataConnection& connection, uint32_t* network) {
  if (model_code == 12 || model_code == 13) {
    return platform::Ok(platform::MapConnectionName(kGprsConnectionName, network));
  }
  if (model_code == 14 || model_code == 15) {
    return platform::Ok(platform::MapConnectionName(kWirelessInternetName, network));
  }
  if (model_code == 16) {
    uint32_t icon_state = 0;
    if (ReadNumber(kLM, kWiBroKey, "IconState", &icon_state) && icon_state == kWiBroLinkUp) {
      return platform::Ok(platform::MapNetworkAddress(kPortalAddress, network));
    }
    return platform::Ok(platform::MapConnectionName(kWirelessInternetName, network));
  }
  platform::DestinationNetwork destination;
  for (uint32_t index = 0; platform::Ok(platform::DestinationNetworkAt(index, &destination));
       ++index) {
    if (destination.description == kCarrierDestination) {
      *network = destination.id;
      return true;
    }
  }
  connection.PostEvent(QRV_EVT_CONNECT_FAILED, 0);
  return false;
}

}  // namespace

int32_t CDataConnection::Connect(platform::WindowHandle client) {
  std::lock_guard serial(m_connectMutex);
  const int32_t state = m_nState.load();
  if (state == CS_REQUESTED || state == CS_DIALING) return QRV_ERR_BUSY;
  m_hClientWnd = client;
  DetectModelCode();
  if (OnlineTest() == QRV_OK) {
    m_nState = CS_CONNECTED;
    return QRV_ERR_ONLINE;
  }
  m_nState = CS_REQUESTED;
  m_strNai.Set(kDefaultNai);
  WriteText(kLM, kQrvcmKey, "NAI", m_strNai.Get());
  m_strNaiPassword.Set(kDefaultNaiPassword);
  WriteText(kLM, kQrvcmKey, "NAIPWD", m_strNaiPassword.Get());
  WriteNumber(kCU, kPhoneSoftwareKey, "OtherAppDataCall",
              TelephonyNetworkStatus() == kOtherAppDataCall ? 1 : 0);
  {
    std::lock_guard lock(m_threadMutex);
    std::erase_if(m_startedThreads,
                  [](const platform::ThreadHandle& thread) { return thread.Finished(); });
    platform::ThreadHandle thread;
    // The thread forgets its own handle under m_threadMutex, so it cannot do so before the
    // handle is recorded here.
    if (!platform::Ok(platform::ThreadHandle::Start([this] { RunConnectThread(); }, &thread))) {
      m_nState = CS_IDLE;
      return QRV_ERR_BUSY;
    }
    m_hConnectThread = thread;
    m_startedThreads.push_back(thread);
  }
  WriteNumber(kCU, kPhoneSoftwareKey, "RunoCallRelease", 0);
  return QRV_OK;
}

void CDataConnection::RunConnectThread() {
  if (!m_channel.WipiRequest()) {
    PostEvent(QRV_EVT_CONNECT_FAILED, -4);
    m_nState = CS_IDLE;
  } else {
    ComposeUserAgentHeader(m_channel);
    // The setting connection is handed to the request and not used by it.
    if (!RequestConnection()) {
      PostEvent(QRV_EVT_CONNECT_FAILED, -6);
      m_nState = CS_IDLE;
    }
  }
  std::lock_guard lock(m_threadMutex);
  m_hConnectThread.Close();
}

bool CDataConnection::RequestConnection() {
  PostEvent(QRV_EVT_DIALING, 0);
  const int32_t model_code = CurrentModelCode();
  platform::ConnectionRequest request;
  if (!ChooseNetwork(model_code, *this, &request.network)) return false;
  request.flags = model_code == 16 ? 0 : kRequestFlagSuspendAware;
  request.priority = model_code == 16 ? kPriorityUserBackground : kPriorityHighBackground;
  request.window = m_hWnd.load();
  request.message = kConnectionStatusMessage;
  // The connections the network has ended since the last request are given back first, so a
  // host that connects and disconnects all day holds at most the last one.
  ReleaseEndedConnections();
  m_hConnection = 0;
  m_nState = CS_DIALING;
  uint32_t handle = 0;
  if (!platform::Ok(platform::RequestConnection(request, &handle))) {
    PostEvent(QRV_EVT_CONNECT_FAILED, 0);
    return false;
  }
  m_hConnection = handle;
  {
    std::lock_guard lock(m_requestMutex);
    m_requestedConnections.push_back(handle);
  }
  if (model_code == 15) {
    platform::SetWindowTimer(m_hWnd.load(), kConnectTimerId,
                             platform::ScaledMilliseconds(kConnectTimeoutMs), &OnConnectTimeout);
  }
  return true;
}

void CDataConnection::OnConnectTimeout(platform::WindowHandle window, uintptr_t timer_id) {
  platform::KillWindowTimer(window, timer_id);
  CDataConnection* self = DataConnectionInstance();
  if (self != nullptr && self->m_nState.load() != CS_CONNECTED) {
    self->PostEvent(QRV_EVT_TIMEOUT, 0);
  }
}

}  // namespace qrvcm
