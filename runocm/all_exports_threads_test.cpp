// Every export of both libraries called from four threads at once, while the test's thread runs
// both hidden windows, connections come up and the network drops them again, and authorisations
// run against the local authorisation server. Every answer is one that its export documents and
// the process lives on; run under ThreadSanitizer (the tsan preset) this shows that the exports,
// the hidden windows, the connect threads and the authorisation threads share the libraries'
// state without data races.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "handset/modem/pty_modem.h"
#include "platform/connection_manager.h"
#include "platform/time_scale.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/library.h"
#include "runocm/authorization_fixture.h"
#include "runocm/include/runocm.h"

namespace runocm {
namespace {

struct Call {
  const char* name;
  std::set<int32_t> documented;
  std::function<int32_t(int thread)> run;
};

// Every export once, with buffers of the documented sizes; `client` receives the connect calls'
// events.
std::vector<Call> EveryExport(platform::WindowHandle client) {
  using Set = std::set<int32_t>;
  return {
      // The portal library's 24.
      {"RUNOCheckNoSVC", Set{0, 1}, [](int) { return RUNOCheckNoSVC(); }},
      {"RUNOCheckUserNum", Set{0, -1},
       [](int t) { return RUNOCheckUserNum(t % 2 == 0 ? u"0161234567" : u"016123"); }},
      {"RUNOCheckWLanPower", Set{0, 1, 2}, [](int) { return RUNOCheckWLanPower(); }},
      {"RUNOConnectServer", Set{0, -1, -7, -8},
       [client](int t) { return RUNOConnectServer(client, 1, u"worker", u"pw", t % 2); }},
      {"RUNOConnectServer2", Set{0, -1, -7, -8},
       [client](int t) { return RUNOConnectServer2(client, t % 2, u"worker2", u"pw", 1, t % 2); }},
      {"RUNODisconnectServer", Set{0, -10}, [](int t) { return RUNODisconnectServer(t); }},
      {"RUNOGetAntenaLevel", Set{0, -3, -12},
       [](int) {
         uint32_t level = 0;
         return RUNOGetAntenaLevel(&level);
       }},
      {"RUNOGetBatteryLevel", Set{0, -12},
       [](int) {
         uint32_t percent = 0;
         return RUNOGetBatteryLevel(&percent);
       }},
      {"RUNOGetBrowserVersion", Set{0, -10, -12},
       [](int) {
         char16_t version[1024];
         return RUNOGetBrowserVersion(version);
       }},
      {"RUNOGetCookie", Set{0, -10},
       [](int) {
         char16_t cookie[256];
         return RUNOGetCookie(cookie);
       }},
      {"RUNOGetCurrentTime", Set{0, -3},
       [](int) {
         QrvSystemTime time{};
         return RUNOGetCurrentTime(&time);
       }},
      {"RUNOGetLocation", Set{0, -2},
       [](int) {
         QrvLocation location{};
         return RUNOGetLocation(&location);
       }},
      {"RUNOGetLoginInfo", Set{0, -10},
       [](int) {
         char16_t id[1024], password[1024];
         return RUNOGetLoginInfo(id, password);
       }},
      {"RUNOGetMinNo", Set{0, -2},
       [](int) {
         char16_t number[256] = {};
         return RUNOGetMinNo(number);
       }},
      {"RUNOGetModemConfig", Set{0},
       [](int) {
         qrvcm::ModemConfig c;
         return RUNOGetModemConfig(&c.auto_find, c.device, c.type, &c.reserved, &c.baud_rate,
                                   c.dial, c.nai, c.password);
       }},
      {"RUNOGetStatistics", Set{0, -10},
       [](int) {
         uint32_t first = 0, second = 0;
         return RUNOGetStatistics(&first, &second);
       }},
      {"RUNOGetUserAgentString", Set{0, -10},
       [](int) {
         char16_t text[1024];
         return RUNOGetUserAgentString(text);
       }},
      {"RUNOGetUserAgentStruct", Set{0, -10},
       [](int) {
         RunoUserAgentInfo info{};
         return RUNOGetUserAgentStruct(&info);
       }},
      {"RUNOIsOnline", Set{0, -10}, [](int) { return RUNOIsOnline(); }},
      {"RUNOIsPhoneActive", Set{0, 1}, [](int) { return RUNOIsPhoneActive(); }},
      {"RUNOSetAppKindNVersion", Set{0}, [](int) { return RUNOSetAppKindNVersion(u"load 1.0"); }},
      {"RUNOSetModemConfig", Set{0, -1},
       [](int t) {
         return RUNOSetModemConfig(u"modem", t % 2 == 0 ? u"modem" : nullptr, 0, 115200, u"1501",
                                   u"nai", u"pw");
       }},
      {"RUNOSetModemConfig2", Set{0, -1},
       [](int t) {
         return RUNOSetModemConfig2(t % 2, u"modem", u"modem", 0, 115200, u"1501", u"nai", u"pw");
       }},
      {"RUNOSetWLanPowerOnOff", Set{0, 1}, [](int t) { return RUNOSetWLanPowerOnOff(t % 2); }},
      // The carrier library's 19.
      {"QrvCheckNoSVC", Set{0, -4}, [](int) { return QrvCheckNoSVC(); }},
      {"QrvConnect", Set{0, -7, -8}, [client](int) { return QrvConnect(client); }},
      {"QrvDisconnect", Set{0, -10}, [](int) { return QrvDisconnect(); }},
      {"QrvGetAntennaLevel", Set{0, -3},
       [](int) {
         uint32_t level = 0;
         return QrvGetAntennaLevel(&level);
       }},
      {"QrvGetBatteryLevel", Set{0, -12},
       [](int) {
         uint32_t percent = 0;
         return QrvGetBatteryLevel(&percent);
       }},
      {"QrvGetCurState",
       Set{CS_IDLE, CS_REQUESTED, CS_DIALING, CS_CONNECTED, CS_SUSPENDED, CS_UNKNOWN},
       [](int) { return QrvGetCurState(); }},
      {"QrvGetCurrentTime", Set{0, -3},
       [](int) {
         QrvSystemTime time{};
         return QrvGetCurrentTime(&time);
       }},
      {"QrvGetLocation", Set{0, -2},
       [](int) {
         QrvLocation location{};
         return QrvGetLocation(&location);
       }},
      {"QrvGetMinNo", Set{0, -2},
       [](int) {
         char16_t number[256] = {};
         return QrvGetMinNo(number);
       }},
      {"QrvGetModemConfig", Set{0},
       [](int) {
         qrvcm::ModemConfig c;
         return QrvGetModemConfig(&c.auto_find, c.device, c.type, &c.reserved, &c.baud_rate, c.dial,
                                  c.nai, c.password);
       }},
      {"QrvGetProxyInfo", Set{0}, [](int) { return QrvGetProxyInfo(); }},
      {"QrvGetStatistics", Set{0, -10},
       [](int) {
         uint32_t first = 0, second = 0;
         return QrvGetStatistics(&first, &second);
       }},
      {"QrvGetUserAgentHeader", Set{0, -10},
       [](int) {
         char16_t header[256];
         return QrvGetUserAgentHeader(header);
       }},
      {"QrvIsOnline", Set{0, -10}, [](int) { return QrvIsOnline(); }},
      {"QrvIsPhoneActive", Set{0, -4}, [](int) { return QrvIsPhoneActive(); }},
      {"QrvIsWlanConnection", Set{0}, [](int) { return QrvIsWlanConnection(); }},
      {"QrvSetInternetSettingInfo", Set{0},
       [](int t) { return QrvSetInternetSettingInfo(t % 2 == 0 ? u"" : u"setting", u"conn"); }},
      {"QrvSetModemConfig", Set{0, -1},
       [](int t) {
         return QrvSetModemConfig(t % 2, u"modem", u"modem", 0, t % 3 == 0 ? 0 : 115200, u"1501",
                                  u"nai", u"pw");
       }},
      {"QrvSetProxyInfo", Set{0},
       [](int t) { return QrvSetProxyInfo(t % 2, u"proxy.test", u"8080"); }},
  };
}

class AllExportsThreads : public AuthorizationTest {
 protected:
  void SetUp() override {
    AuthorizationTest::SetUp();
    PhoneAnswersWipi();
    std::ofstream(handset_->root() + "/network.ini") << "[network]\nconnect_after_ms = 20\n";
    // The modem answers on the command channel, so the exchanges really reach the port.
    std::string error;
    ASSERT_TRUE(modem_.Open("COM7:", handset::ModemSettings{}, &error)) << error;
    ASSERT_TRUE(modem_.StartThread(&error)) << error;
    qrvcm::ModemChannel().m_strCmdChannel.Set(u"COM7:");
    // The libraries' waits (the clean-up's 1500 ms, QrvDisconnect's 2000 ms, the authorisation's
    // pauses) pass in a twentieth of their time.
    platform::SetTimeScale(0.05);
  }

  void TearDown() override {
    AuthorizationTest::TearDown();
    modem_.Close();
    platform::SetTimeScale(1);
  }

  // The network ends every connection of this process that is up, as when the carrier drops it.
  void DropConnected() {
    std::vector<platform::ConnectionEntry> all;
    platform::ListConnections(&all);
    for (const platform::ConnectionEntry& c : all) {
      if (c.pid == static_cast<uint32_t>(getpid()) && c.status == platform::kConnectionConnected) {
        platform::SendConnectionStatus(c.name, platform::kConnectionDisconnected);
      }
    }
  }

  handset::PtyModem modem_;
};

TEST_F(AllExportsThreads, EveryExportFromFourThreadsWhileConnectionsComeAndGo) {
  Serve({"--cookie", "RUNO_ID=abc; path=/; domain=portal.test", "--version", "2.1"});
  const std::vector<Call> calls = EveryExport(client_);
  ASSERT_EQ(calls.size(), 24u + 19u);

  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::string> undocumented;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&, t] {
      // Each thread starts at another export, so different exports meet.
      for (size_t round = 0; !stop; ++round) {
        for (size_t i = 0; i < calls.size() && !stop; ++i) {
          const Call& call = calls[(i + round + static_cast<size_t>(t) * 11) % calls.size()];
          const int32_t result = call.run(t + static_cast<int>(round));
          if (call.documented.count(result) == 0) {
            std::lock_guard lock(mutex);
            undocumented.push_back(std::string(call.name) + " answered " + std::to_string(result));
          }
        }
      }
    });
  }

  // The loading thread: runs both hidden windows and, every 150 ms in turn, connects and
  // authorises or lets the network drop whatever connection of this process is up.
  const auto end = Clock::now() + std::chrono::seconds(3);
  auto next = Clock::now();
  bool connecting = false;
  while (Clock::now() < end) {
    Drain();
    g_events.clear();
    if (Clock::now() >= next) {
      if (connecting) {
        DropConnected();
      } else {
        RUNOConnectServer(client_, 1, u"me", u"secret", 1);
      }
      connecting = !connecting;
      next = Clock::now() + std::chrono::milliseconds(150);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  Drain();

  if (!undocumented.empty()) {
    ADD_FAILURE() << undocumented.size()
                  << " undocumented answers, the first: " << undocumented.front();
  }
  EXPECT_GT(RequestCount(), 0u) << "no authorisation reached the server";
}

}  // namespace
}  // namespace runocm
