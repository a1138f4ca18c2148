#include "agent/protocol/sync_session.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "agent/protocol/command_table.h"
#include "agent/protocol/frame_assembler.h"
#include "agent/protocol/protocol_state.h"
#include "agent/protocol/reply_transport.h"
#include "platform/debug.h"
#include "platform/handset_root.h"

namespace agent {
namespace {

constexpr int kListenBacklog = 5;
constexpr size_t kGreetingSize = 64;
std::atomic<ProcessEndHook> g_end_hook{nullptr};
std::atomic<ReplySendHook> g_send_hook{nullptr};

// EndSync runs once; later callers wait for it (or, on the receive thread, just unwind).
std::atomic<bool> g_ending{false};
std::mutex g_teardown_mutex;
std::condition_variable g_teardown_done_cv;
bool g_teardown_done = false;
std::atomic<std::thread::id> g_receive_thread_id{};

void ReceiveThread(SyncEndpoint endpoint) {
  // Known before anything here can reach EndSync, which must never join its own thread.
  g_receive_thread_id.store(std::this_thread::get_id());
  ProtocolState& s = Protocol();
  while (!s.stop.load()) {
    if (s.connection.valid()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(endpoint.receive_pause_ms));
    }
    platform::WaitResult wait = platform::WaitReadable(s.connection, endpoint.idle_timeout_ms);
    if (s.stop.load()) break;
    if (wait == platform::WaitResult::kReadable) {
      if (ReceiveOnce() == SessionFlow::kContinue) continue;
    } else {
      // Silence and a broken wait both end the session: a process without a connection would
      // hold the port and the single-instance window for nothing.
      platform::DebugPrint("sync: %s, ending the session", wait == platform::WaitResult::kTimedOut
                                                               ? "idle time-out"
                                                               : "wait failed");
    }
    EndSync();
    break;
  }
}

// 0, or -3 (no socket), -5 (bind failed), -6 (listen failed), -7 (no PC), -8 (no greeting).
int OpenListener(const SyncEndpoint& endpoint) {
  ProtocolState& s = Protocol();
  platform::Result r =
      platform::OpenTcpListener(endpoint.address, endpoint.port, kListenBacklog, &s.listener);
  if (!platform::Ok(r)) {
    platform::DebugPrint("sync: cannot listen on %s:%u: %s", endpoint.address.c_str(),
                         endpoint.port, platform::ResultName(r));
    return r == platform::Result::kIoError || r == platform::Result::kNoMemory ? -3 : -5;
  }
  // The accept thread ends by itself when the wait runs out, so it never has to be killed.
  platform::Result accepted = platform::Result::kTimedOut;
  std::thread accept_thread([&] {
    accepted = platform::AcceptConnection(s.listener, endpoint.accept_wait_ms, &s.connection);
  });
  accept_thread.join();
  if (!platform::Ok(accepted)) {
    platform::DebugPrint("sync: no PC connected within %d ms", endpoint.accept_wait_ms);
    s.connection.Close();
    s.listener.Close();
    return -7;
  }
  // The greeting's bytes are not examined; a PC that never sends one must not hold the port.
  if (platform::WaitReadable(s.connection, endpoint.greeting_wait_ms) !=
      platform::WaitResult::kReadable) {
    platform::DebugPrint("sync: no greeting within %d ms", endpoint.greeting_wait_ms);
    return -8;
  }
  uint8_t greeting[kGreetingSize];
  platform::Receive(s.connection, greeting);
  const auto* handshake = reinterpret_cast<const uint8_t*>(wire::kHandshakeReply.data());
  platform::SendAll(s.connection, std::span(handshake, wire::kHandshakeReply.size()));
  // The listener stays open for the session's life, holding the port.
  return 0;
}

}  // namespace

void EndProcess(int exit_code) {
  std::fflush(nullptr);
  _exit(exit_code);
}

long SendReplyBytes(std::span<const uint8_t> frame) {
  if (ReplySendHook hook = g_send_hook.load()) return hook(frame);
  return platform::SendAll(Protocol().connection, frame);
}

SyncEndpoint HandsetSyncEndpoint() {
  const platform::DeviceProfile& device = platform::Device();
  SyncEndpoint endpoint;
  endpoint.address = device.listen_address;
  endpoint.receive_pause_ms = device.receive_pause_ms;
  return endpoint;
}

int StartSync() { return StartSync(HandsetSyncEndpoint()); }

int StartSync(const SyncEndpoint& endpoint) {
  ProtocolState& s = Protocol();
  AbandonTransfer();
  int result = OpenListener(endpoint);
  if (result == 0 && !AllocateFrameBuffers()) result = -3;
  if (result != 0) {
    EndSync();
    return result;
  }
  s.stop.store(false);
  s.receive_thread = std::thread(ReceiveThread, endpoint);
  return 0;
}

bool SyncEnding() { return g_ending.load(); }

void EndSync() {
  const bool on_receive_thread = g_receive_thread_id.load() == std::this_thread::get_id();
  if (g_ending.exchange(true)) {
    if (on_receive_thread) return;
    std::unique_lock lock(g_teardown_mutex);
    g_teardown_done_cv.wait(lock, [] { return g_teardown_done; });
    return;
  }
  ProtocolState& s = Protocol();
  s.stop.store(true);
  // Another thread stops the receive thread first, letting a running command finish, so that
  // nothing it uses is released under it.
  // The receive thread itself never touches its handle, which the starting thread may still be
  // storing.
  bool receive_thread_stopped = false;
  if (!on_receive_thread) {
    if (s.receive_thread.joinable()) {
      s.connection.ShutDown();
      s.receive_thread.join();
    }
    receive_thread_stopped = true;
  }
  s.connection.Close();
  AbandonTransfer();
  // On the receive thread the buffers are still in use below this call; they go with the
  // process.
  if (receive_thread_stopped) FreeFrameBuffers();
  {
    std::lock_guard lock(g_teardown_mutex);
    g_teardown_done = true;
  }
  g_teardown_done_cv.notify_all();
  platform::DebugPrint("sync: session ended");
  ProcessEndHook hook = g_end_hook.load();
  (hook != nullptr ? hook : EndProcess)(0);
}

void SetProcessEndHook(ProcessEndHook hook) { g_end_hook.store(hook); }

void SetReplySendHook(ReplySendHook hook) { g_send_hook.store(hook); }

void ResetSyncSessionForTesting() {
  ProtocolState& s = Protocol();
  if (s.receive_thread.joinable()) {
    if (s.receive_thread.get_id() == std::this_thread::get_id()) {
      s.receive_thread.detach();
    } else {
      s.stop.store(true);
      s.connection.ShutDown();
      s.receive_thread.join();
    }
  }
  g_receive_thread_id.store(std::thread::id{});
  s.connection.Close();
  s.listener.Close();
  AbandonTransfer();
  FreeFrameBuffers();
  AllocateFrameBuffers();
  s.stop.store(false);
  g_ending.store(false);
  std::lock_guard lock(g_teardown_mutex);
  g_teardown_done = false;
}

}  // namespace agent
