// CDataConnection: the packet data connection, its hidden window and its settings texts. One
// instance, made at load on the loading thread (which owns the hidden window "_Connect_Class__"
// and so runs its procedure) and destroyed at unload. Integer and handle fields are atomics and
// texts are TextFields, so the exports (any thread), the window procedure and the connect thread
// may all touch them.
//
// Bringing the connection up (connect.cpp): QrvConnect records the request and starts the connect
// thread, which runs the WIPI request, composes the user-agent header and asks the connection
// manager for a connection whose statuses arrive at the hidden window as message 0x464; the
// window procedure (this file) turns them into states and WM_QRV_NOTIFY events. Taking it down
// and the link's counters: disconnect.cpp, statistics.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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
inline constexpr uint32_t kTimerMessage = 0x113;

// Model code 15's timer on the hidden window: 30 s after the request, at the handset's pace.
inline constexpr uintptr_t kConnectTimerId = 1;
inline constexpr uint32_t kConnectTimeoutMs = 30000;
// The clean-up after the connection went down waits twice on the loading thread.
inline constexpr uint32_t kCleanUpFirstWaitMs = 1000;
inline constexpr uint32_t kCleanUpSecondWaitMs = 500;
// QrvDisconnect waits this long for the phone software's word that the data call has ended.
inline constexpr uint32_t kDataCallEndWaitMs = 2000;
inline constexpr char kDataCallEndedEvent[] = "Datacall_disconnected_forQRV";

// The user name and password of the data call.
inline constexpr char16_t kDefaultNai[] = u"brisk042";
inline constexpr char16_t kDefaultNaiPassword[] = u"brisk042";

// The request's flags and priority: suspend-aware, high-priority background; model code 16 asks
// with no flags at user-background priority.
inline constexpr uint32_t kRequestFlagSuspendAware = 0x10;
inline constexpr uint32_t kPriorityHighBackground = 0x200;
inline constexpr uint32_t kPriorityUserBackground = 0x2000;

// The connection manager's names of what the network does.
inline constexpr uint32_t kStatusSuspended = 0x11;
inline constexpr uint32_t kStatusCancelled = 0x22;
inline constexpr uint32_t kStatusLinkFailed = 0x2A;
inline constexpr uint32_t kStatusAuthenticationFailed = 0x2B;

class CDataConnection {
 public:
  // `channel` outlives this instance (it is made before and destroyed after it).
  explicit CDataConnection(CModemChannel& channel);
  virtual ~CDataConnection();
  CDataConnection(const CDataConnection&) = delete;
  CDataConnection& operator=(const CDataConnection&) = delete;

  // The online test: 0 when this library's requested connection is up, else QRV_ERR_OFFLINE.
  int32_t OnlineTest() const;

  // Posts WM_QRV_NOTIFY to the client window (nowhere when there is none).
  void PostEvent(int32_t event, intptr_t detail) const;

  // QrvConnect: 0 (the connect thread runs), QRV_ERR_BUSY or QRV_ERR_ONLINE.
  int32_t Connect(platform::WindowHandle client);

  // QrvDisconnect: 0, or QRV_ERR_OFFLINE when the state is not CS_CONNECTED. May wait 2000 ms.
  int32_t Disconnect();

  // QrvGetStatistics: 0 with the dial-up link's two counters, or QRV_ERR_OFFLINE.
  int32_t Statistics(uint32_t* first, uint32_t* second);

  // Waits up to 3000 ms for every connect thread to end. False when one still runs: the
  // instances it works on must then be left in place.
  bool WaitForConnectThreads();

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
  // The connect thread's body, and its request to the connection manager.
  void RunConnectThread();
  bool RequestConnection();
  static void OnConnectTimeout(platform::WindowHandle window, uintptr_t timer_id);

  // Message 0x464 on the loading thread.
  intptr_t OnConnectionStatus(platform::WindowHandle window, uint32_t status);
  void CleanUpAfterDisconnection();
  // Gives back to the connection manager every connection requested here that the network has
  // ended (down, failed, cancelled). Done before the next request, not when the status arrives:
  // until the next QrvConnect the network may still speak of an ended connection and the state
  // follows it. Not at unload either, which may come when the process ends and the platform's
  // own statics are gone. Any thread.
  void ReleaseEndedConnections();

  CModemChannel& m_channel;
  // One QrvConnect at a time, so two callers cannot both pass the state check.
  std::mutex m_connectMutex;
  // Every connect thread started and not yet seen to end, for the unload (guarded by
  // m_threadMutex); the clean-up forgets m_hConnectThread but unloading still waits for it.
  std::vector<platform::ThreadHandle> m_startedThreads;
  // Every connection requested and not yet given back (guarded by m_requestMutex). QrvDisconnect
  // and the clean-up forget the handle, the first before the network has ended the connection,
  // so the handle alone cannot tell which connection to give back.
  std::mutex m_requestMutex;
  std::vector<uint32_t> m_requestedConnections;
  std::unique_ptr<platform::RegistryWatch> m_phoneStatusWatch;
  bool m_classRegistered = false;
};

// The instance the window procedure works on; null outside load and unload.
CDataConnection* DataConnectionInstance();

}  // namespace qrvcm
