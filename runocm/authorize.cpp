#include "runocm/authorize.h"

#include <algorithm>
#include <chrono>

#include "platform/message_queue.h"

namespace runocm {
namespace {

std::atomic<CAuthorize*> g_instance{nullptr};

// How long unloading waits for an authorisation thread that is still running.
constexpr std::chrono::milliseconds kAuthThreadGrace{2000};

}  // namespace

CAuthorize* Instance() { return g_instance.load(); }

CAuthorize::CAuthorize() {
  // Never shown. When it cannot be made the library still loads, and QRVCM's connection events
  // have nowhere to arrive.
  m_hWnd = platform::CreateHiddenWindow(kHiddenWindowClass, &CAuthorize::WindowProcedure,
                                        &m_classRegistered);

  m_nState = ST_IDLE;
  m_nSaveLogin = 0;
  m_strAppKindNVersion.Clear();
  g_instance = this;
  Reset();
}

CAuthorize::~CAuthorize() {
  // The window goes before its class: a class with a live window cannot be unregistered.
  platform::WindowHandle window = m_hWnd.exchange(nullptr);
  if (window != nullptr) platform::DestroyHandsetWindow(window);
  // Raised before the threads are collected: TryGATEAuthorize starts none once it is up, so
  // every thread is either among them or never started.
  m_authStop.Raise();
  std::vector<platform::ThreadHandle> threads;
  {
    std::lock_guard lock(m_threadMutex);
    threads.swap(m_forgottenThreads);
    threads.push_back(m_hAuthThread);
    m_hAuthThread.Close();
  }
  // The stop ends their pauses and network waits at once; one grace period for them all.
  auto deadline = std::chrono::steady_clock::now() + kAuthThreadGrace;
  for (const platform::ThreadHandle& thread : threads) {
    if (!thread.valid() || thread.IsCurrentThread()) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    thread.Wait(std::max(left, std::chrono::milliseconds{0}));
  }
  // The library's code goes with it: a thread still inside it after the grace (one held by the
  // host's resolver, which nothing interrupts) is waited for until it is out.
  for (const platform::ThreadHandle& thread : threads) {
    if (!thread.valid() || thread.IsCurrentThread()) continue;
    while (thread.Wait(kAuthThreadGrace) == platform::Result::kTimedOut) {
    }
  }
  // The class must not outlive this load: a later load registers it again with its own code.
  if (m_classRegistered) platform::UnregisterWindowClass(kHiddenWindowClass);
  g_instance = nullptr;
}

void CAuthorize::Reset() {
  m_nAuth = 1;
  m_hClientWnd = nullptr;
  {
    // The thread it named runs on and ends by itself; only unloading still waits for it.
    std::lock_guard lock(m_threadMutex);
    std::erase_if(m_forgottenThreads,
                  [](const platform::ThreadHandle& thread) { return thread.Finished(); });
    if (m_hAuthThread.valid() && !m_hAuthThread.Finished()) {
      m_forgottenThreads.push_back(m_hAuthThread);
    }
    m_hAuthThread.Close();
  }
  m_strUserAgentHeader.Clear();
  m_strUserAgentString.Clear();
  m_strID.Clear();
  m_strPassword.Clear();
  m_strUserNum.Clear();
  m_strBrowserVersion.Clear();
}

void CAuthorize::PostEvent(int32_t event, intptr_t detail) const {
  platform::PostWindowMessage(m_hClientWnd.load(), WM_RUNO_NOTIFY, static_cast<uintptr_t>(event),
                              detail);
}

intptr_t CAuthorize::WindowProcedure(platform::WindowHandle window, uint32_t message,
                                     uintptr_t first, intptr_t second) {
  CAuthorize* self = Instance();
  if (self == nullptr || message != WM_QRV_NOTIFY) {
    return platform::DefaultWindowProcedure(window, message, first, second);
  }
  self->OnConnectionEvent(static_cast<int32_t>(first), second);
  return 0;
}

}  // namespace runocm
