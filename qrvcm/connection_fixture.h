// For the data connection's tests: a handset whose network, phone and model the test chooses,
// the library loaded on the test's thread, and a client window there that records every
// WM_QRV_NOTIFY event in the order it arrives. The handset runs at a hundredth of real time
// unless a test sets another pace, so the library's long waits pass quickly.
#pragma once

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/connection_manager.h"
#include "platform/message_queue.h"
#include "platform/time_scale.h"
#include "qrvcm/library_fixture.h"

namespace qrvcm {

struct Event {
  uintptr_t code = 0;
  intptr_t detail = 0;
  bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{" << e.code << ", " << e.detail << "}";
}

class ConnectionTest : public LibraryTest {
 protected:
  static constexpr const char* kClientClass = "QrvcmConnectionClient";

  // A handset of model `oem_info` whose telephony library answers the WIPI request (unless
  // `wipi` is false), with `network_ini` lines under [network]; the library loaded and a client
  // window made.
  void Start(const std::string& oem_info, const std::string& network_ini = "", bool wipi = true,
             int net_status = 0) {
    UseHandset(oem_info);
    std::ofstream(handset_->root() + "/network.ini") << "[network]\n" << network_ini;
    handset::PhoneSettings phone;
    if (wipi) {
      phone.wipi_min = "01612345678";
      phone.wipi_signal = "0,-80,3";
      phone.wipi_time = "0,20261213120000";
    }
    phone.net_status = net_status;
    SetPhone(phone);
    if (!scale_set_) platform::SetTimeScale(0.01);
    Load();
    // A client window of an earlier case goes with whatever was still queued for it.
    if (client_ != nullptr) platform::DestroyHandsetWindow(client_);
    platform::RegisterWindowClass({kClientClass, &ClientProcedure, false});
    platform::WindowSpec spec;
    spec.class_name = kClientClass;
    client_ = platform::CreateHandsetWindow(spec);
    ASSERT_NE(client_, nullptr);
    events_.clear();
    current_ = this;
  }

  // The handset's pace for this test (before Start).
  void SetPace(double scale) {
    platform::SetTimeScale(scale);
    scale_set_ = true;
  }

  void TearDown() override {
    Unload();
    if (client_ != nullptr) platform::DestroyHandsetWindow(client_);
    client_ = nullptr;
    current_ = nullptr;
    platform::SetTimeScale(1);
  }

  // Runs this thread's messages until `done` holds or 20 s passed; false on the time-out.
  bool PumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      platform::WindowMessage m;
      while (platform::PeekMessage(&m, true)) platform::DispatchWindowMessage(m);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Runs messages until `count` events arrived in all (20 s at most); the events so far.
  std::vector<Event> EventsUntil(size_t count) {
    PumpUntil([&] { return events_.size() >= count; });
    return events_;
  }

  // Runs messages for `ms` of real time.
  void PumpFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }

  // The connection this library requested, "<pid>.<handle>".
  std::string ConnectionName() const {
    return std::to_string(getpid()) + "." + std::to_string(DataConnection().m_hConnection.load());
  }

  // This process's connection with `name`, as the handset lists it.
  bool FindConnection(const std::string& name, platform::ConnectionEntry* found) const {
    std::vector<platform::ConnectionEntry> all;
    platform::ListConnections(&all);
    for (const platform::ConnectionEntry& c : all) {
      if (c.name == name) {
        *found = c;
        return true;
      }
    }
    return false;
  }

  // Sends a status to the connection as the network would, and waits until the library's
  // window has taken it (the event 100 with it has arrived).
  void SendStatus(const std::string& connection, uint32_t status) {
    size_t before = events_.size();
    ASSERT_EQ(platform::SendConnectionStatus(connection, status), platform::Result::kOk);
    ASSERT_TRUE(PumpUntil([&] {
      for (size_t i = before; i < events_.size(); ++i) {
        if (events_[i] == Event{QRV_EVT_STATUS, static_cast<intptr_t>(status)}) return true;
      }
      return false;
    })) << "status "
        << status;
  }

  // QrvConnect with the request waiting for the network: returns once event 15 came and the
  // connection manager holds the request.
  void ConnectAndDial() {
    ASSERT_EQ(QrvConnect(client_), QRV_OK);
    ASSERT_TRUE(PumpUntil([&] {
      return QrvGetCurState() == CS_DIALING && DataConnection().m_hConnection.load() != 0 &&
             !events_.empty();
    }));
    ASSERT_EQ(events_, (std::vector<Event>{{QRV_EVT_DIALING, 0}}));
  }

  // Connected through the network's outcome or a status sent.
  void ConnectFully() {
    ConnectAndDial();
    SendStatus(ConnectionName(), platform::kConnectionConnected);
    ASSERT_TRUE(PumpUntil([&] { return events_.size() >= 3; }));
    ASSERT_EQ(QrvIsOnline(), QRV_OK);
    events_.clear();
  }

  static intptr_t ClientProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                                  intptr_t second) {
    if (message == WM_QRV_NOTIFY && current_ != nullptr && window == current_->client_) {
      current_->events_.push_back({first, second});
      if (current_->on_event_) current_->on_event_(current_->events_.back());
    }
    return 0;
  }

  platform::WindowHandle client_ = nullptr;
  std::vector<Event> events_;
  std::function<void(const Event&)> on_event_;
  bool scale_set_ = false;
  static inline ConnectionTest* current_ = nullptr;
};

}  // namespace qrvcm
