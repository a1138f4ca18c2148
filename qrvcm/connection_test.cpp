// Bringing the connection up against the handset's connection manager: the events a client
// window receives, in order, and the states between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "qrvcm/connection_fixture.h"
#include "qrvcm/settings_registry.h"
#include "testsupport/run_command.h"

namespace qrvcm {
namespace {

// The OEM string most tests load with; its request finds the "ISP 설정" destination by description,
// not through connection_names.
constexpr const char* kModel1 = "ORVANTA LUMENWAVE Test";
// Under this network setting no status arrives on its own after dialing, so each test drives the
// statuses itself with SendStatus.
constexpr const char* kWaitForNetwork = "outcome = none\n";

class Connect : public ConnectionTest {};

// Returns nullopt when the value cannot be read, so a check can tell an absent value from a stored
// zero.
std::optional<uint32_t> Number(RegistryRoot root, std::string_view key, std::string_view name) {
  uint32_t value = 0;
  if (!ReadNumber(root, key, name, &value)) return std::nullopt;
  return value;
}

// Reads from kQrvcmKey under kLM only; sizeof gives the buffer's size in bytes, here 2048, not its
// 1024 characters.
std::optional<std::u16string> Text(std::string_view name) {
  char16_t buffer[1024] = {};
  if (!ReadText(kLM, kQrvcmKey, name, buffer, sizeof buffer)) return std::nullopt;
  return std::u16string(buffer);
}

TEST_F(Connect, UpWithTheNetworkOutcomeThenTwiceAndAlreadyOnline) {
  // The network connects by itself 300 ms after the request; true lets the WIPI request succeed,
  // and 2 makes another program hold a data call when QrvConnect looks.
  Start(kModel1, "connect_after_ms = 300\n", true, 2);
  // Seeded with 7 so the check below can see the connect overwrite it with 0.
  WriteNumber(kCU, kPhoneSoftwareKey, "RunoCallRelease", 7);
  ASSERT_EQ(QrvConnect(client_), QRV_OK);
  // The network has not answered yet, so the state check turns the second request away without
  // starting another thread.
  EXPECT_EQ(QrvConnect(client_), QRV_ERR_BUSY) << "while requested or dialing";
  EXPECT_EQ(
      EventsUntil(3),
      (std::vector<Event>{{QRV_EVT_DIALING, 0}, {QRV_EVT_STATUS, 0x10}, {QRV_EVT_CONNECTED, 0}}));
  EXPECT_EQ(QrvGetCurState(), CS_CONNECTED);
  EXPECT_EQ(QrvIsOnline(), QRV_OK);
  EXPECT_EQ(Text("NAI"), u"brisk042");
  EXPECT_EQ(Text("NAIPWD"), u"brisk042");
  // Start's 2 becomes 1 here, which later sends QrvDisconnect down the release path.
  EXPECT_EQ(Number(kCU, kPhoneSoftwareKey, "OtherAppDataCall"), 1u) << "network status byte 2";
  EXPECT_EQ(Number(kCU, kPhoneSoftwareKey, "RunoCallRelease"), 0u);
  EXPECT_TRUE(Text("UA-Header").has_value()) << "composed on the connect thread";
  char16_t header[256] = {};
  EXPECT_EQ(QrvGetUserAgentHeader(header), QRV_OK);
  EXPECT_NE(std::u16string(header), u"");

  // Already online: -8, the state 4, and nothing written.
  platform::DeleteRegistryValue(kLM, kQrvcmKey, "NAI");
  // The NAI was deleted and both numbers reseeded with 7, so any write by the rejected request
  // would show in the checks below.
  WriteNumber(kCU, kPhoneSoftwareKey, "RunoCallRelease", 7);
  WriteNumber(kCU, kPhoneSoftwareKey, "OtherAppDataCall", 7);
  EXPECT_EQ(QrvConnect(client_), QRV_ERR_ONLINE);
  EXPECT_EQ(QrvGetCurState(), CS_CONNECTED);
  EXPECT_EQ(Text("NAI"), std::nullopt);
  EXPECT_EQ(Number(kCU, kPhoneSoftwareKey, "RunoCallRelease"), 7u);
  EXPECT_EQ(Number(kCU, kPhoneSoftwareKey, "OtherAppDataCall"), 7u);
  // Gives a wrongly posted event time to arrive before the count is checked.
  PumpFor(100);
  EXPECT_EQ(events_.size(), 3u) << "no event for -8";
}

// Each status is sent while dialing, on a fresh load, and then followed by 0x24. For example, 0x21
// must give DIALING, STATUS 0x21, LINK_FAILED, STATUS 0x24 and end in CS_IDLE.
TEST_F(Connect, EveryStatusOfTheNetwork) {
  struct Case {
    uint32_t status;
    int32_t state;             // afterwards
    std::vector<Event> after;  // the events after {100, status}
  } cases[] = {
      {0x00, CS_UNKNOWN, {{QRV_EVT_OTHER, 0}}},
      {0x10, CS_CONNECTED, {{QRV_EVT_CONNECTED, 0}}},
      {0x11, CS_SUSPENDED, {}},
      {0x21, CS_IDLE, {{QRV_EVT_LINK_FAILED, 0}}},
      {0x2A, CS_IDLE, {{QRV_EVT_LINK_FAILED, 0}}},
      {0x2B, CS_IDLE, {{QRV_EVT_LINK_FAILED, 0}}},
      {0x22, CS_IDLE, {{QRV_EVT_DISCONNECTED, 0}}},
      {0x24, CS_DIALING, {}},
      {0x25, CS_DIALING, {}},
      {0x26, CS_DIALING, {}},
      {0x41, CS_DIALING, {}},
      {0x42, CS_DIALING, {}},
      // Not in the table: event 0 and state 0.
      {0x23, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
      {0x27, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
      {0x29, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
      {0x2C, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
      {0x40, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
      {0x43, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
      {0x12, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
      {0xFFFF, CS_IDLE, {{QRV_EVT_OTHER, 0}}},
  };
  // Unloading and starting again keeps one case's state, events and connection from leaking into
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status 0x" << std::hex << c.status);
    Unload();
    Start(kModel1, kWaitForNetwork);
    ConnectAndDial();
    const std::string connection = ConnectionName();
    SendStatus(connection, c.status);
    // QrvIsOnline asks the connection manager for this library's handle, so only 0x10 counts as
    // online; 0x11 is offline too, although it sets CS_SUSPENDED.
    EXPECT_EQ(QrvIsOnline(), c.status == 0x10 ? QRV_OK : QRV_ERR_OFFLINE);
    // A status that changes nothing follows: whatever the first one posts comes before it.
    SendStatus(connection, 0x24);
    std::vector<Event> expected = {{QRV_EVT_DIALING, 0}, {QRV_EVT_STATUS, c.status}};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    expected.push_back({QRV_EVT_STATUS, 0x24});
    EXPECT_EQ(events_, expected);
    // 0x24 sets no state, so the state read here is the one the first status left.
    EXPECT_EQ(DataConnection().m_nState.load(), c.state);
  }
}

// The clean-up runs inside the pump on this thread and waits twice there, so only another thread
// can look between its steps.
TEST_F(Connect, DisconnectedCleansUpInItsOrderAndLaterEventsReachNoClient) {
  SetPace(0.2);  // waits of 200 ms and 100 ms, long enough to be seen from another thread
  Start(kModel1, kWaitForNetwork);
  ConnectFully();
  const std::string connection = ConnectionName();
  // These values are stored after the connection is up so the clean-up finds them. The login pair
  // must go, "Version" must stay, and the proxy and port name must be emptied by the clean-up and
  // the channel's reset.
  WriteText(kLM, kQrvcmKey, "RUNOID", u"user");
  WriteText(kLM, kQrvcmKey, "RUNOPWD", u"secret");
  WriteText(kLM, kQrvcmKey, "Version", u"1.0");
  QrvSetProxyInfo(1, u"proxy", u"8080");
  ModemChannel().m_strPortName.Set(u"COM7:");

  // Watched from another thread while the loading thread runs the clean-up: the login goes
  // first, the connection's texts only after the second wait.
  std::atomic<bool> stop{false};
  // Set when one poll, taken every 2 ms, sees the login deleted while the NAI text is still set.
  // That window lasts about the second, 100 ms wait, which is why the pace is slowed.
  std::atomic<bool> login_gone_texts_kept{false};
  std::thread watcher([&] {
    while (!stop) {
      bool login = Text("RUNOID").has_value();
      bool nai = !DataConnection().m_strNai.Empty();
      if (!login && nai) login_gone_texts_kept = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::optional<bool> login_at_event_11;
  // The hook runs when the disconnected event is taken from the queue, so it records whether the
  // login was already gone when the client heard of it.
  on_event_ = [&](const Event& e) {
    if (e.code == QRV_EVT_DISCONNECTED) login_at_event_11 = Text("RUNOID").has_value();
  };
  // The expected events below show that this status is 0x20.
  SendStatus(connection, platform::kConnectionDisconnected);
  EXPECT_EQ(EventsUntil(2),
            (std::vector<Event>{{QRV_EVT_STATUS, 0x20}, {QRV_EVT_DISCONNECTED, 0}}));
  // The watcher stops only after both events have arrived, so it has seen the whole clean-up.
  stop = true;
  watcher.join();
  EXPECT_EQ(login_at_event_11, false);
  EXPECT_TRUE(login_gone_texts_kept);
  EXPECT_EQ(Text("RUNOPWD"), std::nullopt);
  EXPECT_EQ(Text("Version"), u"1.0") << "only the login goes";
  EXPECT_EQ(QrvGetCurState(), CS_IDLE);
  EXPECT_EQ(DataConnection().m_hClientWnd.load(), nullptr);
  EXPECT_EQ(DataConnection().m_hConnection.load(), 0u);
  EXPECT_EQ(DataConnection().m_nProxy.load(), 0);
  EXPECT_TRUE(DataConnection().m_strProxyHost.Empty());
  EXPECT_TRUE(DataConnection().m_strNaiPassword.Empty());
  EXPECT_TRUE(ModemChannel().m_strPortName.Empty());

  // The network speaks again: the library's state follows, but no client hears of it.
  ASSERT_EQ(platform::SendConnectionStatus(connection, 0x10), platform::Result::kOk);
  ASSERT_TRUE(PumpUntil([] { return DataConnection().m_nState.load() == CS_CONNECTED; }));
  PumpFor(100);
  EXPECT_EQ(events_.size(), 2u);
  // The hook captures locals of this test and must not outlive them.
  on_event_ = nullptr;
}

// Each case fails somewhere on the connect thread. The test checks its exact events, the return to
// CS_IDLE, the thread's handle being dropped and no connection left with the connection manager.
TEST_F(Connect, FailuresOfTheConnectThread) {
  struct Case {
    const char* what;
    const char* oem;
    std::string network_ini;
    bool wipi;
    std::vector<Event> events;
  } cases[] = {
      {"WIPI request fails", kModel1, "", false, {{QRV_EVT_CONNECT_FAILED, -4}}},
      {"no \"ISP 설정\" destination",
       kModel1,
       "destinations = The Internet, Work\n",
       true,
       {{QRV_EVT_DIALING, 0}, {QRV_EVT_CONNECT_FAILED, 0}, {QRV_EVT_CONNECT_FAILED, -6}}},
      {"\"ISP 설정\" only in another case",
       kModel1,
       "destinations = isp 설정\n",
       true,
       {{QRV_EVT_DIALING, 0}, {QRV_EVT_CONNECT_FAILED, 0}, {QRV_EVT_CONNECT_FAILED, -6}}},
      {"connection name not mapped",
       "HY-480",
       "connection_names = 무선 인터넷 = 1\n",
       true,
       {{QRV_EVT_DIALING, 0}, {QRV_EVT_CONNECT_FAILED, -6}}},
      {"request refused",
       "HY-480",
       "connection_names = QRV IE GPRS = 9\n",
       true,
       {{QRV_EVT_DIALING, 0}, {QRV_EVT_CONNECT_FAILED, 0}, {QRV_EVT_CONNECT_FAILED, -6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unload();
    Start(c.oem, c.network_ini, c.wipi);
    ASSERT_EQ(QrvConnect(client_), QRV_OK);
    EXPECT_EQ(EventsUntil(c.events.size()), c.events);
    // The state and the handle are set by the connect thread as it ends, so the test pumps until
    // they change instead of checking once.
    ASSERT_TRUE(PumpUntil([] { return QrvGetCurState() == CS_IDLE; }));
    ASSERT_TRUE(PumpUntil([] {
      // m_hConnectThread is guarded by m_threadMutex, which the connect thread and the clean-up
      // also take.
      std::lock_guard lock(DataConnection().m_threadMutex);
      return !DataConnection().m_hConnectThread.valid();
    })) << "the thread forgets its handle";
    // A late event would arrive within this pause and fail the exact comparison below.
    PumpFor(50);
    EXPECT_EQ(events_, c.events) << "nothing more";
    std::vector<platform::ConnectionEntry> connections;
    platform::ListConnections(&connections);
    // Even a refused request must leave no connection listed.
    EXPECT_TRUE(connections.empty());
  }
}

TEST_F(Connect, NetworkFlagsAndPriorityByModelCode) {
  // Both lookups are offered at once: the destination list for the description match, and named
  // connections mapped to networks 2 and 3. Each model code then shows which one it uses.
  const std::string ini =
      "destinations = The Internet, Work, ISP 설정\n"
      "connection_names = QRV IE GPRS = 2, 무선 인터넷 = 3\n" +
      std::string(kWaitForNetwork);
  struct Case {
    const char* oem;
    std::optional<uint32_t> icon_state;
    uint32_t network, flags, priority;
  } cases[] = {
      {kModel1, std::nullopt, 3, 0x10, 0x200},     // "ISP 설정" found by its description
      {"GN-Q4000", std::nullopt, 3, 0x10, 0x200},  // 7
      {"HY-480", std::nullopt, 2, 0x10, 0x200},    // 12: "QRV IE GPRS"
      {"HX-690", std::nullopt, 2, 0x10, 0x200},    // 13
      {"HX-700", std::nullopt, 3, 0x10, 0x200},    // 14: "무선 인터넷"
      {"HX-710", std::nullopt, 3, 0x10, 0x200},    // 15
      {"HX-905", std::nullopt, 3, 0, 0x2000},      // 16 without "IconState"
      {"HX-905", 2, 3, 0, 0x2000},                 // 16, WiBro not up
      {"HX-905", 3, 1, 0, 0x2000},                 // 16, WiBro up: the portal's address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.oem << " IconState "
                                      << (c.icon_state ? std::to_string(*c.icon_state) : "none"));
    Unload();
    SetPace(1);  // model code 15's timer stays far away
    Start(c.oem, ini);
    // Written after Start and before the request, so the connect thread reads it. For example,
    // HX-905 with 3 asks for network 1 with flags 0 at priority 0x2000.
    if (c.icon_state) WriteNumber(kLM, "SOFTWARE\\Orvanta\\WiBroCM", "IconState", *c.icon_state);
    ConnectAndDial();
    platform::ConnectionEntry entry;
    // The entry is what the connection manager keeps for the request, so it shows the network,
    // flags and priority that were actually asked for.
    ASSERT_TRUE(FindConnection(ConnectionName(), &entry));
    EXPECT_EQ(entry.network, c.network);
    EXPECT_EQ(entry.flags, c.flags);
    EXPECT_EQ(entry.priority, c.priority);
  }
}

TEST_F(Connect, ModelCode15TimerFiresWhenNotConnected) {
  SetPace(0.01);  // 30000 ms pass in 300 ms
  Start("HX-710", kWaitForNetwork);
  ConnectAndDial();
  // The timer posts QRV_EVT_TIMEOUT; this differs from a posted kTimerMessage, which gives
  // QRV_EVT_DISCONNECTED.
  EXPECT_EQ(EventsUntil(2), (std::vector<Event>{{QRV_EVT_DIALING, 0}, {QRV_EVT_TIMEOUT, 0}}));
  EXPECT_EQ(QrvGetCurState(), CS_DIALING) << "the state stays";
  PumpFor(700);
  EXPECT_EQ(events_.size(), 2u) << "the timer fires once";

  // Connected before the timer: it ends without a word. Model code 14 has no timer at all.
  for (const char* oem : {"HX-710", "HX-700"}) {
    SCOPED_TRACE(oem);
    Unload();
    // At this pace the 30000 ms timer comes at 1500 ms, and the 2500 ms pump below outlasts it.
    SetPace(0.05);  // 1500 ms
    Start(oem, kWaitForNetwork);
    ConnectFully();
    PumpFor(2500);
    EXPECT_TRUE(events_.empty());
  }
}

TEST_F(Connect, TimerMessageAndRelayReachTheClient) {
  Start(kModel1, kWaitForNetwork);
  ConnectAndDial();
  // Both are posted on the hidden window's own queue, so they reach the client in the order
  // posted, after the dialing event.
  platform::PostWindowMessage(DataConnection().m_hWnd, kTimerMessage, 1, 0);
  platform::PostWindowMessage(DataConnection().m_hWnd, kRelayMessage, 0xABC, 0);
  EXPECT_EQ(EventsUntil(3),
            (std::vector<Event>{
                {QRV_EVT_DIALING, 0}, {QRV_EVT_DISCONNECTED, 0}, {QRV_EVT_RELAY, 0xABC}}));
}

TEST_F(Connect, OtherProcessesReachTheHiddenWindow) {
  Start(kModel1, kWaitForNetwork);
  // The watched bit 0x1000 is clear at the start, so the first change below is a set.
  WriteNumber(kLM, kPhoneStateKey, "Status", 0x20);
  ConnectAndDial();
  const std::string handset =
      "HANDSET_QUIET=1 HANDSET_ROOT=" + testsupport::ShellQuote(handset_->root());
  // By class alone: the hidden window has no title.
  testsupport::CommandOutcome run = testsupport::RunCommand(
      {HANDSET_HANDSETCTL_PATH, "post", kHiddenWindowClass, "0xCCCD", "0x1234", "0"}, handset);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(EventsUntil(2).back(), (Event{QRV_EVT_RELAY, 0x1234}));
  // The phone software's status changed by another process: only bit 0x1000 is reported.
  struct Change {
    const char* status;
    size_t events_after;
  } changes[] = {{"0x1020", 3}, {"0x20", 4}, {"0x10020", 4}};
  for (const Change& change : changes) {
    run =
        testsupport::RunCommand({HANDSET_HANDSETCTL_PATH, "reg", "set",
                                 "HKLM\\System\\State\\Phone", "Status", "--dword", change.status},
                                handset);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The result is not asserted: for the last change the count is already 4, so the wait returns
    // at once and PumpFor below catches any wrong event.
    PumpUntil([&] { return events_.size() >= change.events_after; });
  }
  PumpFor(300);
  EXPECT_EQ(events_, (std::vector<Event>{{QRV_EVT_DIALING, 0},
                                         {QRV_EVT_RELAY, 0x1234},
                                         {QRV_EVT_PHONE_FLAG_SET, 0},
                                         {QRV_EVT_PHONE_FLAG_CLEAR, 0}}));
}

TEST_F(Connect, AnotherProcessConnectionIsNotOurs) {
  Start(kModel1);
  // A live process's connected data connection (pid 1 always lives).
  std::filesystem::create_directories(handset_->root() + "/run/net");
  // The file stands for a connected data connection of another, live process.
  std::ofstream(handset_->root() + "/run/net/1.1") << "status = 0x10\nnetwork = 1\n";
  // This library requested nothing yet, so m_hConnection is 0 and every check reports offline.
  EXPECT_EQ(QrvIsOnline(), QRV_ERR_OFFLINE);
  EXPECT_EQ(QrvGetCurState(), CS_IDLE);
  uint32_t first = 0, second = 0;
  EXPECT_EQ(QrvGetStatistics(&first, &second), QRV_ERR_OFFLINE);
  EXPECT_EQ(QrvConnect(client_), QRV_OK) << "not online, so the request goes";
  // Under the default network setting the request comes up, and the third event is the connected
  // one.
  EXPECT_EQ(EventsUntil(3).back(), (Event{QRV_EVT_CONNECTED, 0}));
}

}  // namespace
}  // namespace qrvcm
