// Taking the connection down: the three paths, the wait for the phone software, the state rule.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>

#include "platform/handset_root.h"
#include "platform/key_events.h"
#include "platform/named_event.h"
#include "qrvcm/connection_fixture.h"
#include "qrvcm/settings_registry.h"
#include "testsupport/agent_process.h"

namespace qrvcm {
namespace {

// The phone-status events are filtered out because the tests write the phone's "Status" key, and
// those events may then arrive at any point among the connection's own.
class Disconnect : public ConnectionTest {
 protected:
  std::vector<Event> ConnectionEvents() const {
    std::vector<Event> events;
    for (const Event& e : events_) {
      if (e.code != QRV_EVT_PHONE_FLAG_SET && e.code != QRV_EVT_PHONE_FLAG_CLEAR) {
        events.push_back(e);
      }
    }
    return events;
  }
};

constexpr const char* kWaitForNetwork = "outcome = none\n";

// nullopt separates a value that was never written from one written as 0.
std::optional<uint32_t> PhoneNumber(std::string_view name) {
  uint32_t value = 0;
  if (!ReadNumber(kCU, kPhoneSoftwareKey, name, &value)) return std::nullopt;
  return value;
}

// position is taken by value, so the caller's mark stays where it was.
std::vector<platform::KeyEvent> KeysSince(size_t position) {
  std::vector<platform::KeyEvent> keys;
  platform::ReadKeyEvents(&position, &keys);
  return keys;
}

TEST_F(Disconnect, ThreePaths) {
  enum Path { kRelease, kKey };
  struct Case {
    const char* what;
    const char* oem;
    uint32_t vt_call, vt_app, status;
    int net_status;  // 2: another program holds a data call when QrvConnect looks
    Path path;
    uint32_t call_release;
    std::optional<uint32_t> other_app_after;
  } cases[] = {
      {"video call", "ORVANTA LUMENWAVE Test", 1, 0, 0, 0, kRelease, 1, 0},
      {"video call on model code 14", "HX-700", 0, 1, 0, 0, kRelease, 1, 0},
      {"\"VTCall\" means nothing on 14", "HX-700", 1, 0, 0, 0, kKey, 0, 0},
      {"\"IS_ACTIVE_VT_APP\" means nothing elsewhere", "HX-710", 0, 1, 0, 0, kKey, 0, 0},
      {"call in progress 0x20000", "HY-480", 0, 0, 0x20000, 0, kRelease, 1, 0},
      {"call in progress 0x20000000", "HX-905", 0, 0, 0x20000000, 0, kRelease, 1, 0},
      {"a call and another data call", "HX-905", 0, 0, 0x20000, 2, kRelease, 1, 1},
      {"other bits of the status", "GN-Q4000", 0, 0, 0xDFFDFFFF, 0, kKey, 0, 0},
      {"another program's data call", "GN-Q4000", 0, 0, 0, 2, kRelease, 0, 0},
      {"nothing else going on", "ORVANTA LUMENWAVE Test", 0, 0, 0, 0, kKey, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unload();
    SetPace(0.01);  // the 2000 ms wait is 20 ms: no phone software answers here
    Start(c.oem, kWaitForNetwork, true, c.net_status);
    ConnectFully();
    // Start's 2 must have made the connect write 1, or the other-data-call path could not be
    // reached.
    EXPECT_EQ(PhoneNumber("OtherAppDataCall"), c.net_status == 2 ? 1u : 0u);
    // These are written after the connect so that QrvDisconnect, not the connect, reads them.
    WriteNumber(kCU, kPhoneSoftwareKey, "VTCall", c.vt_call);
    WriteNumber(kLM, "Software\\Orvanta\\VT\\KeyValue", "IS_ACTIVE_VT_APP", c.vt_app);
    WriteNumber(kLM, kPhoneStateKey, "Status", c.status);
    const std::string connection = ConnectionName();
    const size_t keys_at = platform::KeyLogEnd();

    EXPECT_EQ(QrvDisconnect(), QRV_OK);
    // QrvDisconnect zeroes m_hConnection before it returns, so the online test fails whichever
    // path was taken.
    EXPECT_EQ(QrvIsOnline(), QRV_ERR_OFFLINE) << "at once";
    // The phone status written above may be reported (200, 201) at any point meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return !ConnectionEvents().empty(); }));
    EXPECT_EQ(ConnectionEvents(), (std::vector<Event>{{QRV_EVT_DISCONNECTED, 0}}));
    // QrvDisconnect posts its own disconnected event but leaves m_nState to later statuses.
    EXPECT_EQ(QrvGetCurState(), CS_CONNECTED) << "left to the network's statuses";
    platform::ConnectionEntry entry;
    std::vector<platform::KeyEvent> keys = KeysSince(keys_at);
    if (c.path == kRelease) {
      EXPECT_FALSE(FindConnection(connection, &entry)) << "released";
      EXPECT_TRUE(keys.empty());
    } else {
      EXPECT_TRUE(FindConnection(connection, &entry)) << "the phone software ends it, not us";
      ASSERT_EQ(keys.size(), 2u);
      // Flags 4 and 6 are the silent flag alone and then up with silent, for the down and up
      // presses of key 0x7E.
      EXPECT_EQ(keys[0].key, 0x7E);
      EXPECT_EQ(keys[0].flags, 4u);
      EXPECT_EQ(keys[0].extra, 0x100u);
      EXPECT_EQ(keys[1].key, 0x7E);
      EXPECT_EQ(keys[1].flags, 6u);
      EXPECT_EQ(keys[1].extra, 0x101u);
      EXPECT_EQ(keys[0].pid, static_cast<uint32_t>(getpid()));
    }
    EXPECT_EQ(PhoneNumber("RunoCallRelease"), c.call_release);
    EXPECT_EQ(PhoneNumber("OtherAppDataCall"), c.other_app_after);
  }
}

// Only CS_CONNECTED lets QrvDisconnect act, whatever the model; idle, dialing and suspended (0x11)
// all give QRV_ERR_OFFLINE.
TEST_F(Disconnect, NeedsTheConnectedStateOnEveryModelCode) {
  for (const char* oem :
       {"ORVANTA LUMENWAVE Test", "GN-Q4000", "ORVANTA HX-640", "HY-480", "HX-710", "HX-905"}) {
    SCOPED_TRACE(oem);
    Unload();
    Start(oem, kWaitForNetwork);
    EXPECT_EQ(QrvDisconnect(), QRV_ERR_OFFLINE) << "idle";
    ConnectAndDial();
    EXPECT_EQ(QrvDisconnect(), QRV_ERR_OFFLINE) << "dialing";
    const std::string connection = ConnectionName();
    SendStatus(connection, 0x11);
    EXPECT_EQ(QrvDisconnect(), QRV_ERR_OFFLINE) << "suspended";
    SendStatus(connection, 0x10);
    EXPECT_EQ(QrvDisconnect(), QRV_OK) << "connected";
  }
}

TEST_F(Disconnect, PhoneSoftwareEndsTheDataCallAndTheWaitEarly) {
  // At this pace the 2000 ms wait would last 20 s, so finishing under 15 s shows that the named
  // event ended it.
  SetPace(10);  // the wait could last 20 s: it ends long before when the event comes
  Start("ORVANTA LUMENWAVE Test", kWaitForNetwork);
  testsupport::ProcessOptions options;
  options.program = HANDSET_HANDSETCTL_PATH;
  options.args = {"phone-software"};
  options.env["HANDSET_ROOT"] = handset_->root();
  std::string error;
  auto phone = testsupport::AgentProcess::Start(options, &error);
  ASSERT_NE(phone, nullptr) << error;
  const std::string log = handset_->root() + "/run/phone-software.log";
  auto log_has = [&](const std::string& text) {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find(text) != std::string::npos;
  };
  // The phone software must be listening before the key is injected, or the wait would run to its
  // end.
  ASSERT_TRUE(PumpUntil([&] { return log_has("started"); }));
  ConnectFully();

  auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(QrvDisconnect(), QRV_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(15))
      << "the named event ended the wait";
  EXPECT_TRUE(platform::NamedEventSignalled(kDataCallEndedEvent));
  EXPECT_TRUE(log_has("key 0x7E down flags 0x4 extra 0x100"));
  // Our own 11 first; then the network reports the call ended, and the clean-up says 11 again.
  SetPace(0.01);
  EXPECT_EQ(EventsUntil(3),
            (std::vector<Event>{
                {QRV_EVT_DISCONNECTED, 0}, {QRV_EVT_STATUS, 0x20}, {QRV_EVT_DISCONNECTED, 0}}));
  ASSERT_TRUE(PumpUntil([] { return QrvGetCurState() == CS_IDLE; }));
  // The agent is stopped and must exit with 0, so a crash of the phone software still fails the
  // test.
  ASSERT_EQ(kill(phone->pid(), SIGTERM), 0);
  EXPECT_EQ(phone->WaitForExit(std::chrono::seconds(10)), 0);
}

}  // namespace
}  // namespace qrvcm
