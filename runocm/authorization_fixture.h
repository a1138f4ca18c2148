// For the portal library's tests of connecting and authorising: both libraries loaded on a handset
// of the test's own, a client window on the test's thread that records every WM_RUNO_NOTIFY, and
// the local authorisation server that the handset's device.ini points at.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "handset/orblib/phone_settings.h"
#include "platform/cookie_store.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "runocm/auth_server_fixture.h"
#include "runocm/library_fixture.h"
#include "runocm/settings.h"

namespace runocm {

using Clock = std::chrono::steady_clock;
using Event = std::pair<int, intptr_t>;
using Events = std::vector<Event>;

// What the client window got, in order (the test's thread only).
inline Events g_events;

inline intptr_t ClientProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                                intptr_t second) {
  if (message == WM_RUNO_NOTIFY) {
    g_events.emplace_back(static_cast<int>(first), second);
    return 0;
  }
  return platform::DefaultWindowProcedure(window, message, first, second);
}

inline constexpr char16_t kHeader[] = u"KTF21SAM0103100024032000000090123456789 L:1,2,3,4,5";

class AuthorizationTest : public PortalTest {
 protected:
  void SetUp() override {
    LoadOnHandset();
    platform::RegisterWindowClass({"runocm_test_client", &ClientProcedure, false});
    platform::WindowSpec spec;
    spec.class_name = "runocm_test_client";
    client_ = platform::CreateHandsetWindow(spec);
    ASSERT_NE(client_, nullptr);
    g_events.clear();
  }
  void TearDown() override {
    PortalTest::TearDown();
    platform::DestroyHandsetWindow(client_);
    platform::UnregisterWindowClass("runocm_test_client");
  }

  // device.ini's [portal] auth_host.
  void PointAt(const std::string& host) {
    const std::string path = handset_->root() + "/device.ini";
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::string ini =
        std::regex_replace(text.str(), std::regex("auth_host = [^\n]*"), "auth_host = " + host);
    std::ofstream(path, std::ios::trunc) << ini;
  }

  // Starts the server with `args` and points the handset at it.
  void Serve(const std::vector<std::string>& args) {
    ASSERT_TRUE(server_.Start(args));
    PointAt(server_.address());
  }

  // The handset's telephony library answers the WIPI request, so QRVCM's connect thread gets as
  // far as the connection manager.
  void PhoneAnswersWipi() {
    handset::PhoneSettings phone;
    phone.wipi_min = "01612345678";
    phone.wipi_signal = "0,-80,3";
    phone.wipi_time = "0,20261213120000";
    SetPhone(phone);
  }

  // As a connect call leaves the instance: the client window recorded, a state, the header.
  void Connected(int32_t state = ST_CONNECTED) {
    CAuthorize& a = Authorize();
    a.m_hClientWnd = client_;
    a.m_nState = state;
    a.m_strUserAgentHeader.Set(kHeader);
  }

  // Waits for the authorisation thread to end, then takes every message it posted.
  Events Finish(std::chrono::seconds limit = std::chrono::seconds(60)) {
    // A connection event still queued for the hidden window starts the thread when dispatched.
    Drain();
    platform::ThreadHandle thread;
    {
      std::lock_guard lock(Authorize().m_threadMutex);
      thread = Authorize().m_hAuthThread;
    }
    EXPECT_EQ(thread.Wait(limit), platform::Result::kOk);
    Drain();
    return std::exchange(g_events, {});
  }

  // Runs the message loop until the client has `count` events (or more), or `limit` passes.
  bool PumpUntilEvents(size_t count, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = Clock::now() + limit;
    platform::SetWindowTimer(client_, 1, 100);  // wakes the loop to look at the clock
    platform::WindowMessage m;
    while (g_events.size() < count && Clock::now() < end && platform::GetMessage(&m)) {
      platform::DispatchWindowMessage(m);
    }
    platform::KillWindowTimer(client_, 1);
    return g_events.size() >= count;
  }

  void Drain() {
    platform::WindowMessage m;
    while (platform::PeekMessage(&m, true)) platform::DispatchWindowMessage(m);
  }

  std::vector<std::string> CookieLines() {
    std::vector<platform::InternetCookie> cookies;
    platform::ReadInternetCookies(&cookies);
    std::vector<std::string> lines;
    for (const auto& c : cookies) lines.push_back(c.domain + " " + c.name + "=" + c.value);
    return lines;
  }

  std::u16string SharedText(const char* name) {
    char16_t buffer[1100] = {};
    if (!ReadText(kLM, kSharedKey, name, buffer, sizeof buffer)) return u"(missing)";
    return buffer;
  }

  void DeleteSharedLogin() {
    platform::DeleteRegistryValue(kLM, kSharedKey, "RUNOID");
    platform::DeleteRegistryValue(kLM, kSharedKey, "RUNOPWD");
  }

  size_t RequestCount() {
    std::string seen = server_.Requests();
    size_t count = 0;
    for (size_t at = 0; (at = seen.find("GET ", at)) != std::string::npos; ++at) ++count;
    return count;
  }

  std::string RawAnswer(const std::string& bytes) {
    const std::string path = handset_->root() + "/answer.bin";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  platform::WindowHandle client_ = nullptr;
  AuthServer server_;
};

}  // namespace runocm
