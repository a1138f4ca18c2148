#include "qrvcm/data_connection.h"

#include <chrono>

#include "platform/message_queue.h"
#include "platform/registry_notification.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

std::atomic<CDataConnection*> g_instance{nullptr};

// How long unloading waits for a connect thread that is still running.
constexpr std::chrono::milliseconds kConnectThreadGrace{3000};

}  // namespace

CDataConnection* DataConnectionInstance() { return g_instance.load(); }

CDataConnection::CDataConnection() {
  platform::WindowClassSpec spec;
  spec.name = kHiddenWindowClass;
  spec.procedure = &CDataConnection::WindowProcedure;
  spec.white_background = false;
  m_classRegistered = platform::RegisterWindowClass(spec) == platform::Result::kOk;

  platform::WindowSpec window;
  window.class_name = kHiddenWindowClass;
  window.default_rect = false;
  window.rect = platform::WindowRect{0, 0, 1, 1};
  // Never shown. When it cannot be made the library still loads, and its notifications have
  // nowhere to arrive.
  m_hWnd = platform::CreateHandsetWindow(window);

  m_strDialNumber.Set(u"1501");
  m_strModemType.Set(u"modem");
  g_instance = this;
  if (m_hWnd.load() != nullptr) {
    m_phoneStatusWatch =
        platform::NotifyWindowOfRegistryChange(kLM, kPhoneStateKey, "Status", m_hWnd.load(),
                                               kPhoneStatusMessage, 0, kPhoneStatusWatchedBit);
  }
}

CDataConnection::~CDataConnection() {
  platform::ThreadHandle thread;
  {
    std::lock_guard lock(m_threadMutex);
    thread = m_hConnectThread;
    m_hConnectThread.Close();
  }
  if (thread.valid() && !thread.IsCurrentThread()) thread.Wait(kConnectThreadGrace);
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
  // Online only through the handle this library requested. Asking the connection manager for
  // that handle's status joins here with the connection manager; until then no handle is ever
  // requested, and without one the handset is not online.
  return QRV_ERR_OFFLINE;
}

void CDataConnection::PostEvent(int32_t event, intptr_t detail) const {
  // With no client window the post goes nowhere, harmlessly.
  platform::WindowHandle client = m_hClientWnd.load();
  if (client != nullptr) {
    platform::PostWindowMessage(client, WM_QRV_NOTIFY, static_cast<uintptr_t>(event), detail);
  }
}

intptr_t CDataConnection::WindowProcedure(platform::WindowHandle, uint32_t message, uintptr_t first,
                                          intptr_t) {
  CDataConnection* self = DataConnectionInstance();
  if (self == nullptr) return 0;
  switch (message) {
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
    // The connection manager's status (0x464) and the timer join here with the connection.
    default:
      return 0;
  }
}

}  // namespace qrvcm
