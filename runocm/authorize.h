// CAuthorize: the portal library's one instance, its hidden window and the fields the exports,
// the hidden window's procedure and the authorisation thread share. Made at load on the loading
// thread (which owns the hidden window "_Authorize_Class__" and so runs its procedure) and
// destroyed at unload. Integer and handle fields are atomics and texts are TextFields (copied
// under one lock held only for the copy), so any thread may read or write them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/thread.h"
#include "platform/window.h"
#include "qrvcm/text_field.h"
#include "runocm/auth_stop.h"
#include "runocm/include/runocm.h"

namespace runocm {

inline constexpr char kHiddenWindowClass[] = "_Authorize_Class__";

// Text capacities, in UTF-16 units with the NUL.
using WideText = qrvcm::WideText;                           // 256 units
using BrowserVersionText = qrvcm::TextField<char16_t, 1024>;
using AppKindText = qrvcm::TextField<char16_t, 128>;

class CAuthorize {
 public:
  CAuthorize();
  virtual ~CAuthorize();
  CAuthorize(const CAuthorize&) = delete;
  CAuthorize& operator=(const CAuthorize&) = delete;

  // Sets the authorise flag to 1, forgets the client window and the authorisation thread, and
  // clears the user-agent header and string, the ID, the password, the user number and the
  // browser version. The last cookie, the state, the save-login flag, the proxy flag and the
  // application kind and version stay.
  void Reset();

  int32_t GetCurState() const { return m_nState.load(); }
  int32_t GetAuth() const { return m_nAuth.load(); }

  // Posts WM_RUNO_NOTIFY to the recorded client window (nowhere when there is none).
  void PostEvent(int32_t event, intptr_t detail) const;

  // A WM_QRV_NOTIFY event that arrived at the hidden window, on the loading thread.
  void OnConnectionEvent(int32_t event, intptr_t detail);

  // Asks QRVCM to dial, its events going to the hidden window. True when QrvConnect took the
  // request.
  bool TryConnect();

  // Takes the user-agent header as the user-agent string and starts GATEAuthorizeThread, after
  // the previous one has ended or 3000 ms have passed. False when no thread could be started.
  bool TryGATEAuthorize();

  // The authorisation thread's body.
  void GATEAuthorizeThread();

  // The hidden window's procedure.
  static intptr_t WindowProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                                  intptr_t second);

  std::atomic<platform::WindowHandle> m_hWnd{nullptr};        // the hidden window
  std::atomic<platform::WindowHandle> m_hClientWnd{nullptr};  // the client of the connect calls
  WideText m_strID;                  // the portal ID of the last connect call
  WideText m_strPassword;            // the portal password of the last connect call
  WideText m_strUserAgentHeader;     // from QrvGetUserAgentHeader
  WideText m_strUserAgentString;     // the header as the last authorisation used it
  WideText m_strUserNum;             // the number given to RUNOCheckUserNum
  WideText m_strCookie;              // the last "Set-Cookie" value of the last authorisation
  BrowserVersionText m_strBrowserVersion;  // the portal's version text
  AppKindText m_strAppKindNVersion;  // set by RUNOSetAppKindNVersion
  std::atomic<int32_t> m_nSaveLogin{0};
  std::atomic<int32_t> m_nState{ST_IDLE};
  std::atomic<int32_t> m_nAuth{1};
  std::atomic<int32_t> m_nProxy{0};

  // The running or last authorisation thread; guarded by m_threadMutex.
  std::mutex m_threadMutex;
  platform::ThreadHandle m_hAuthThread;
  // Raised at unload: every pause and network wait of a running authorisation ends at once.
  AuthStop m_authStop;

 private:
  // Threads that Reset forgot; unloading still waits for them, since they run the library's code.
  std::vector<platform::ThreadHandle> m_forgottenThreads;  // guarded by m_threadMutex
  bool m_classRegistered = false;
};

// The instance; null outside load and unload.
CAuthorize* Instance();

}  // namespace runocm
