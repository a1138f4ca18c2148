// CDataConnection: the packet data connection, its hidden window and its settings texts. One
// instance, made at load on the loading thread (which owns the hidden window "_Connect_Class__"
// and so runs its procedure) and destroyed at unload. Integer and handle fields are atomics and
// texts are TextFields, so the exports (any thread), the window procedure and the connect thread
// may all touch them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/registry.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/modem_channel.h"
#include "qrvcm/text_field.h"

namespace qrvcm {

inline constexpr char kHiddenWindowClass[] = "_Connect_Class__";

// Messages the hidden window receives.
inline constexpr uint32_t kConnectionStatusMessage = 0x464;
inline constexpr uint32_t kPhoneStatusMessage = 0x1330;
inline constexpr uint32_t kRelayMessage = 0xCCCD;
inline constexpr uint32_t kPhoneStatusWatchedBit = 0x1000;

class CDataConnection {
 public:
  CDataConnection();
  virtual ~CDataConnection();
  CDataConnection(const CDataConnection&) = delete;
  CDataConnection& operator=(const CDataConnection&) = delete;

  // The online test: 0 when this library's requested connection is up, else QRV_ERR_OFFLINE.
  int32_t OnlineTest() const;

  // Posts WM_QRV_NOTIFY to the client window (nowhere when there is none).
  void PostEvent(int32_t event, intptr_t detail) const;

  // Composes the carrier's user-agent header from the settings, the model code and what the
  // channel has learned; keeps it and writes "UA-Header".
  void ComposeUserAgentHeader(const CModemChannel& channel);

  // The hidden window's procedure.
  static intptr_t WindowProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                                  intptr_t second);

  std::atomic<platform::WindowHandle> m_hWnd{nullptr};        // the hidden window
  std::atomic<platform::WindowHandle> m_hClientWnd{nullptr};  // the client of QrvConnect
  std::atomic<uintptr_t> m_hLink{0};
  std::atomic<uintptr_t> m_hConnection{0};
  std::atomic<int32_t> m_nState{CS_IDLE};
  std::atomic<int32_t> m_nAutoFind{1};
  std::atomic<int32_t> m_nProxy{0};
  WideText m_strModemType;
  WideText m_strDialNumber;
  WideText m_strNai;
  WideText m_strNaiPassword;
  WideText m_strUserAgentHeader;
  WideText m_strProxyHost;
  WideText m_strProxyPort;
  WideText m_strSettingName;
  WideText m_strSettingConnection;

  // The connect thread; guarded by m_threadMutex.
  std::mutex m_threadMutex;
  platform::ThreadHandle m_hConnectThread;

 private:
  std::unique_ptr<platform::RegistryWatch> m_phoneStatusWatch;
  bool m_classRegistered = false;
};

// The instance the window procedure works on; null outside load and unload.
CDataConnection* DataConnectionInstance();

}  // namespace qrvcm
