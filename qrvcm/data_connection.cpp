#include "qrvcm/data_connection.h"

#include <algorithm>
#include <chrono>

#include "platform/connection_manager.h"
#include "platform/message_queue.h"
#include "platform/registry_notification.h"
#include "platform/time_scale.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

std::atomic<CDataConnection*> g_instance{nullptr};

// How long unloading waits for a connect thread that is still running.
constexpr std::chrono::milliseconds kConnectThreadGrace{3000};

}  // namespace

CDataConnection* DataConnectionInstance() { return g_instance.load(); }

CDataConnection::CDataConnection(CModemChannel& channel) : m_channel(channel) {
  // Never shown. When it cannot be made the library still loads, and its notifications have
  // nowhere to arrive.
  m_hWnd = platform::CreateHiddenWindow(kHiddenWindowClass, &CDataConnection::WindowProcedure,
                                        &m_classRegistered);

  m_strDialNumber.Set(u"1501");
  m_strModemType.Set(u"modem");
  g_instance = this;
  if (m_hWnd.load() != nullptr) {
    m_phoneStatusWatch =
        platform::NotifyWindowOfRegistryChange(kLM, kPhoneStateKey, "Status", m_hWnd.load(),
                                               kPhoneStatusMessage, 0, kPhoneStatusWatchedBit);
  }
}

bool CDataConnection::WaitForConnectThreads() {
  std::vector<platform::ThreadHandle> threads;
  {
    std::lock_guard lock(m_threadMutex);
    threads = m_startedThreads;
  }
  const auto deadline = std::chrono::steady_clock::now() + kConnectThreadGrace;
  bool all_ended = true;
  for (const platform::ThreadHandle& thread : threads) {
    if (thread.IsCurrentThread()) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (thread.Wait(std::max(left, std::chrono::milliseconds(0))) != platform::Result::kOk) {
      all_ended = false;
    }
  }
  return all_ended;
}

CDataConnection::~CDataConnection() {
  WaitForConnectThreads();
  {
    std::lock_guard lock(m_threadMutex);
    m_hConnectThread.Close();
    m_startedThreads.clear();
  }
  // No change may arrive at a window that is going.
  m_phoneStatusWatch.reset();
  // The window goes before its class: a class with a live window cannot be unregistered.
  platform::WindowHandle window = m_hWnd.exchange(nullptr);
  if (window != nullptr) platform::DestroyHandsetWindow(window);
  // The class must not outlive this load: a later load registers it again with its own code.
  if (m_classRegistered) platform::UnregisterWindowClass(kHiddenWindowClass);
  g_instance = nullptr;
}

int32_t CDataConnection::OnlineTest() const {
  // Online only through the handle this library requested: another program's data connection
  // is not ours.
  const uintptr_t handle = m_hConnection.load();
  uint32_t status = 0;
  if (handle == 0 ||
      platform::ConnectionStatusOf(static_cast<uint32_t>(handle), &status) !=
          platform::Result::kOk ||
      status != platform::kConnectionConnected) {
    return QRV_ERR_OFFLINE;
  }
  return QRV_OK;
}

void CDataConnection::PostEvent(int32_t event, intptr_t detail) const {
  // With no client window the post goes nowhere, harmlessly.
  platform::WindowHandle client = m_hClientWnd.load();
  if (client != nullptr) {
    platform::PostWindowMessage(client, WM_QRV_NOTIFY, static_cast<uintptr_t>(event), detail);
  }
}

intptr_t CDataConnection::OnConnectionStatus(platform::WindowHandle window, uint32_t status) {
  PostEvent(QRV_EVT_STATUS, static_cast<intptr_t>(status));
  switch (status) {
    case platform::kConnectionUnknown:
      m_nState = CS_UNKNOWN;
      PostEvent(QRV_EVT_OTHER, 0);
      return 0;
    case platform::kConnectionConnected:
      m_nState = CS_CONNECTED;
      PostEvent(QRV_EVT_CONNECTED, 0);
      return 0;
    case kStatusSuspended:
      m_nState = CS_SUSPENDED;
      return 0;
    case platform::kConnectionDisconnected:
      CleanUpAfterDisconnection();
      m_nState = CS_IDLE;
      return 0;
    case platform::kConnectionFailed:
    case kStatusLinkFailed:
    case kStatusAuthenticationFailed:
      m_nState = CS_IDLE;
      PostEvent(QRV_EVT_LINK_FAILED, 0);
      return 0;
    case kStatusCancelled:
      m_nState = CS_IDLE;
      PostEvent(QRV_EVT_DISCONNECTED, 0);
      return 0;
    // No path to the destination yet, waiting for a path, the phone, a resource or the network:
    // the request goes on.
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x41:
    case 0x42:
      return 0;
    default:
      m_nState = CS_IDLE;
      PostEvent(QRV_EVT_OTHER, 0);
      return platform::DefaultWindowProcedure(window, kConnectionStatusMessage, status, 0);
  }
}

void CDataConnection::CleanUpAfterDisconnection() {
  // The order matters to the client: the stored login is gone before it hears 11, and 11 is the
  // last event it hears about this connection.
  platform::SleepScaled(kCleanUpFirstWaitMs);
  platform::DeleteRegistryValue(kLM, kQrvcmKey, "RUNOID");
  platform::DeleteRegistryValue(kLM, kQrvcmKey, "RUNOPWD");
  PostEvent(QRV_EVT_DISCONNECTED, 0);
  m_hLink = 0;
  platform::SleepScaled(kCleanUpSecondWaitMs);
  m_channel.Reset();
  m_hClientWnd = nullptr;
  {
    // Forgotten here; the unload still waits for it should it run.
    std::lock_guard lock(m_threadMutex);
    m_hConnectThread.Close();
  }
  m_hConnection = 0;
  m_strNai.Clear();
  m_strNaiPassword.Clear();
  m_nProxy = 0;
  m_strProxyHost.Clear();
  m_strProxyPort.Clear();
}

void CDataConnection::ReleaseEndedConnections() {
  std::lock_guard lock(m_requestMutex);
  std::erase_if(m_requestedConnections, [](uint32_t handle) {
    uint32_t status = 0;
    // Unknown to the connection manager: given back already (QrvDisconnect's release).
    if (!platform::Ok(platform::ConnectionStatusOf(handle, &status))) return true;
    switch (status) {
      case platform::kConnectionDisconnected:
      case platform::kConnectionFailed:
      case kStatusCancelled:
      case kStatusLinkFailed:
      case kStatusAuthenticationFailed:
        platform::ReleaseConnection(handle);
        return true;
      default:
        return false;  // up, or still being set up
    }
  });
}

intptr_t CDataConnection::WindowProcedure(platform::WindowHandle window, uint32_t message,
                                          uintptr_t first, intptr_t) {
  CDataConnection* self = DataConnectionInstance();
  if (self == nullptr) return 0;
  switch (message) {
    case kConnectionStatusMessage:
      return self->OnConnectionStatus(window, static_cast<uint32_t>(first));
    case kTimerMessage:
      self->PostEvent(QRV_EVT_DISCONNECTED, 0);
      return 0;
    case kPhoneStatusMessage: {
      uint32_t status = 0;
      if (!ReadNumber(kLM, kPhoneStateKey, "Status", &status)) return 0;
      self->PostEvent((status & kPhoneStatusWatchedBit) != 0 ? QRV_EVT_PHONE_FLAG_SET
                                                             : QRV_EVT_PHONE_FLAG_CLEAR,
                      0);
      return 0;
    }
    case kRelayMessage:
      self->PostEvent(QRV_EVT_RELAY, static_cast<intptr_t>(first));
      return 0;
    default:
      return 0;
  }
}

}  // namespace qrvcm
