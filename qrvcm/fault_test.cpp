// The carrier library when its peers misbehave: a modem that answers slowly in pieces, hangs up
// in the middle of an answer or floods the line; a connection manager whose status flaps; and
// settings in the registry of the wrong type or too long for their buffers. Each time the export
// answers as it does for any failed exchange, nothing is written past a caller's buffer, nothing
// learned earlier is lost, and the library works again once the peer behaves.
//
// QRVCM_FLAP_CYCLES sets how many connect-and-flap cycles run (20 by default; 200 for a long run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "handset/modem/pty_modem.h"
#include "platform/connection_manager.h"
#include "qrvcm/base64.h"
#include "qrvcm/connection_fixture.h"
#include "qrvcm/guarded_buffer.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/model_code.h"
#include "qrvcm/modem_fixture.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

std::string Narrow(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
  return bytes;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One query of the modem through its export, into guarded outputs.
struct Outcome {
  int32_t result = -99;
  std::string value;  // what the export wrote, or "untouched"
  bool guards_intact = false;
};

// Runs `call` into a guarded output of `count` units; `show` tells what it wrote.
template <typename T>
Outcome Into(int32_t (*call)(T*), size_t count,
             const std::function<std::string(const T&, const GuardedBuffer<T>&)>& show) {
  GuardedBuffer<T> out(count);
  Outcome o;
  o.result = call(out.data());
  o.value = out.Untouched() ? "untouched" : show(*out.data(), out);
  o.guards_intact = out.GuardsIntact();
  return o;
}

struct Query {
  const char* name;
  std::function<Outcome()> run;
  Outcome failed;  // what a reply that does not come whole gives (guards intact)
  Outcome good;    // what the modem's normal reply gives
};

std::vector<Query> ModemQueries() {
  return {
      {"subscriber number",
       [] {
         return Into<char16_t>(QrvGetMinNo, 256, [](const char16_t&, const auto& number) {
           return Narrow(number.Text());
         });
       },
       {QRV_ERR_MODEM, "untouched", true},
       {QRV_OK, "01012345678", true}},
      {"location",
       [] {
         return Into<QrvLocation>(QrvGetLocation, 1, [](const QrvLocation& l, const auto&) {
           return std::to_string(l.sid) + "," + std::to_string(l.nid) + "," +
                  std::to_string(l.reg_zone) + "," + std::to_string(l.base_id) + "," +
                  std::to_string(l.pilot_pn);
         });
       },
       {QRV_ERR_MODEM, "untouched", true},
       {QRV_OK, "2177,34,5,1234,300", true}},
      {"level",
       [] {
         return Into<uint32_t>(QrvGetAntennaLevel, 1, [](const uint32_t& level, const auto&) {
           return std::to_string(level);
         });
       },
       {QRV_OK, "7", true},  // offline, a level not learned reads 7
       {QRV_OK, "5", true}},
      {"time",
       [] {
         return Into<QrvSystemTime>(QrvGetCurrentTime, 1, [](const QrvSystemTime& t, const auto&) {
           char text[64];
           std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u %u %u", t.year, t.month,
                         t.day, t.hour, t.minute, t.second, t.day_of_week, t.milliseconds);
           return std::string(text);
         });
       },
       {QRV_ERR_NO_VALUE, "untouched", true},
       {QRV_OK, "2026-12-13 06:17:15 0 0", true}},
  };
}

void ExpectOutcome(const Outcome& got, const Outcome& expected, const std::string& what) {
  EXPECT_EQ(got.result, expected.result) << what;
  EXPECT_EQ(got.value, expected.value) << what;
  EXPECT_TRUE(got.guards_intact) << what << ": written past the output";
}

class ModemFaults : public ModemTest {
 protected:
  std::string Registry() const { return FileText(handset_->root() + "/registry.reg"); }

  // The fault `name` set by `misbehave`: every query fails as a cut reply does, writes nothing to
  // the registry and keeps what the channel learned; once `behave` has run (after `settle`, which
  // waits for the modem to be done with the faulty answer), every query gets its value again.
  void RunFault(const char* name, const std::function<void(handset::ModemSettings*)>& misbehave,
                const std::function<void()>& settle,
                const std::function<void(handset::ModemSettings*)>& behave) {
    for (const Query& q : ModemQueries()) {
      const std::string what = std::string(name) + ", " + q.name;
      // Learned first, so that there is something to lose.
      ExpectOutcome(q.run(), q.good, what + ", before");
      const std::u16string min = ModemChannel().m_strMin.Get();
      const QrvLocation location = ModemChannel().Location();
      const std::string registry = Registry();

      Change(misbehave);
      ExpectOutcome(q.run(), q.failed, what);
      EXPECT_EQ(Registry(), registry) << what << ": a failed exchange writes nothing";
      EXPECT_EQ(ModemChannel().m_strMin.Get(), min) << what;
      const QrvLocation kept = ModemChannel().Location();
      EXPECT_EQ(std::memcmp(&location, &kept, sizeof location), 0) << what;

      settle();
      Change(behave);
      ExpectOutcome(q.run(), q.good, what + ", after");
    }
  }
};

TEST_F(ModemFaults, AnAnswerInPiecesWithinTheQuarterSecondIsRead) {
  Change([](handset::ModemSettings* s) {
    s->piece_bytes = 8;
    s->piece_pause_ms = 5;
  });
  for (const Query& q : ModemQueries()) ExpectOutcome(q.run(), q.good, q.name);
}

TEST_F(ModemFaults, EachFaultFailsItsExchangeLosesNothingAndTheNextExchangeSucceeds) {
  // The modem's answers so far, and the one the fault's answer will make once it has all gone.
  size_t answers = 0;
  const auto count_answers = [&] { answers = modem_.CountEvents("answer") + 1; };
  const auto answer_gone = [&] { ASSERT_TRUE(modem_.WaitForEvent("answer", answers, 10000)); };
  struct Fault {
    const char* name;
    std::function<void(handset::ModemSettings*)> misbehave;
    std::function<void()> settle;
    std::function<void(handset::ModemSettings*)> behave;
  } const faults[] = {
      // Four bytes every 60 ms: a quarter second after the command the answer is not whole; its
      // tail reaches the line later and must not be taken for the next answer.
      {"slow",
       [&](handset::ModemSettings* s) {
         count_answers();
         s->piece_bytes = 4;
         s->piece_pause_ms = 60;
       },
       answer_gone, [](handset::ModemSettings* s) { s->piece_bytes = s->piece_pause_ms = 0; }},
      {"hang-up", [](handset::ModemSettings* s) { s->hang_up_after_bytes = 12; },
       [&] {
         ASSERT_TRUE(modem_.WaitForEvent("hung up", 1, 5000));
         EXPECT_FALSE(ModemChannel().PortOpen()) << "a port whose line is gone is closed";
         // The modem comes back on a new terminal behind the same port name.
         modem_.Close();
         settings_.hang_up_after_bytes = 0;
         StartModem();
       },
       [](handset::ModemSettings* s) { s->hang_up_after_bytes = 0; }},
      // Only 1023 bytes are read; the rest of the flood stays on the line, on a port left open
      // (location) or closed and opened again (the others), and must not be taken for the next
      // answer.
      {"flood of 5000 bytes",
       [&](handset::ModemSettings* s) {
         count_answers();
         s->flood_bytes = 5000;
       },
       answer_gone, [](handset::ModemSettings* s) { s->flood_bytes = 0; }},
  };
  for (const Fault& f : faults) RunFault(f.name, f.misbehave, f.settle, f.behave);
}

// The connection manager reports connected, suspended, dropped and failed in quick succession,
// cycle after cycle: the events and the state follow each status in order, the online test
// follows the last one, and the library connects afterwards.
class Flapping : public ConnectionTest {};

TEST_F(Flapping, EventsAndStateFollowEveryStatusAndTheLibraryConnectsAfterwards) {
  int cycles = 20;
  if (const char* env = std::getenv("QRVCM_FLAP_CYCLES")) cycles = std::max(1, std::atoi(env));
  Start("ORVANTA LUMENWAVE Test", "outcome = none\n");
  constexpr uint32_t kConnected = 0x10, kSuspended = 0x11, kDropped = 0x20, kFailed = 0x21;
  struct Burst {
    std::vector<uint32_t> statuses;  // sent back to back, none handled before the last is sent
    std::vector<Event> events;       // what the client hears after event 15
  } const bursts[] = {
      // The clean-up of the drop forgets the client: the failure after it reaches nobody.
      {{kConnected, kSuspended, kDropped, kFailed},
       {{QRV_EVT_STATUS, kConnected},
        {QRV_EVT_CONNECTED, 0},
        {QRV_EVT_STATUS, kSuspended},
        {QRV_EVT_STATUS, kDropped},
        {QRV_EVT_DISCONNECTED, 0}}},
      {{kConnected, kSuspended, kConnected, kFailed},
       {{QRV_EVT_STATUS, kConnected},
        {QRV_EVT_CONNECTED, 0},
        {QRV_EVT_STATUS, kSuspended},
        {QRV_EVT_STATUS, kConnected},
        {QRV_EVT_CONNECTED, 0},
        {QRV_EVT_STATUS, kFailed},
        {QRV_EVT_LINK_FAILED, 0}}},
      {{kFailed}, {{QRV_EVT_STATUS, kFailed}, {QRV_EVT_LINK_FAILED, 0}}},
      {{kSuspended, kConnected, kDropped},
       {{QRV_EVT_STATUS, kSuspended},
        {QRV_EVT_STATUS, kConnected},
        {QRV_EVT_CONNECTED, 0},
        {QRV_EVT_STATUS, kDropped},
        {QRV_EVT_DISCONNECTED, 0}}},
  };
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const Burst& burst = bursts[cycle % std::size(bursts)];
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle);
    events_.clear();
    const uintptr_t previous = DataConnection().m_hConnection.load();
    ASSERT_EQ(QrvConnect(client_), QRV_OK) << "idle after every burst: a new request is taken";
    ASSERT_TRUE(PumpUntil([&] {
      const uintptr_t handle = DataConnection().m_hConnection.load();
      return QrvGetCurState() == CS_DIALING && handle != 0 && handle != previous &&
             !events_.empty();
    }));
    const auto handle = static_cast<uint32_t>(DataConnection().m_hConnection.load());
    const std::string connection = ConnectionName();
    // Queued at the hidden window one after another; this thread handles none of them yet.
    for (uint32_t status : burst.statuses) {
      ASSERT_EQ(platform::SendConnectionStatus(connection, status), platform::Result::kOk);
    }
    // Waited for without handling messages: once the last status is the connection's, every one
    // is queued at the hidden window, and the pumping below handles them back to back.
    uint32_t now = 0;
    for (int i = 0;
         i < 2000 && (platform::ConnectionStatusOf(handle, &now) != platform::Result::kOk ||
                      now != burst.statuses.back());
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(now, burst.statuses.back());
    std::vector<Event> expected = {{QRV_EVT_DIALING, 0}};
    expected.insert(expected.end(), burst.events.begin(), burst.events.end());
    ASSERT_TRUE(PumpUntil([&] { return events_.size() >= expected.size(); }))
        << "events so far: " << events_.size();
    PumpFor(20);
    ASSERT_EQ(events_, expected);
    EXPECT_EQ(DataConnection().m_nState.load(), CS_IDLE);
    EXPECT_EQ(QrvIsOnline(), QRV_ERR_OFFLINE);
    GuardedBuffer<char16_t> header(256);
    EXPECT_EQ(QrvGetUserAgentHeader(header.data()), QRV_ERR_OFFLINE);
    EXPECT_TRUE(header.Untouched());
  }

  // Afterwards a connection comes up as on a fresh load.
  events_.clear();
  ConnectFully();
  EXPECT_EQ(QrvGetCurState(), CS_CONNECTED);
  GuardedBuffer<char16_t> header(256);
  EXPECT_EQ(QrvGetUserAgentHeader(header.data()), QRV_OK);
  // The telephony library's number 01612345678: the carrier code of "016".
  EXPECT_EQ(header.Text().substr(0, 3), u"JMB") << Narrow(header.Text());
  EXPECT_TRUE(header.GuardsIntact());
}

// Settings of the wrong registry type, or longer than the buffer they are read into. Values are
// read whatever their type (a number read as text is its four bytes, a text read as a number its
// first four bytes when it has no more); a value larger than its buffer is not read at all and
// its default stands.
class RegistryFaults : public LibraryTest {};

TEST_F(RegistryFaults, AttachSettingsOfTheWrongTypeOrTooLong) {
  const std::u16string long_port(300, u'p');     // 602 bytes: beyond the 512-byte buffer
  const std::u16string fitting_port(255, u'q');  // 512 bytes with its NUL: fits exactly
  struct Case {
    const char* name;
    std::function<void()> write;
    int32_t auto_find;
    uint32_t baud_rate;
    std::u16string device, port, command_channel;
  } const cases[] = {
      {"AutoFind as a one-character text: its bytes, non-zero",
       [] {
         WriteText(kLM, kQrvcmKey, "AutoFind", u"0");
         WriteText(kLM, kDevicePriorityKey, "CmdChannel", u"COM7:");
       },
       u'0', 115200, u"", u"", u"COM7:"},
      {"AutoFind as a longer text: not read, 1",
       [] {
         WriteText(kLM, kQrvcmKey, "AutoFind", u"00");
         WriteText(kLM, kDevicePriorityKey, "CmdChannel", u"COM7:");
       },
       1, 115200, u"", u"", u"COM7:"},
      {"manual settings of the wrong type",
       [] {
         WriteNumber(kLM, kQrvcmKey, "AutoFind", 0);
         WriteText(kLM, kQrvcmKey, "Modem_BaudRate", u"9");
         WriteNumber(kLM, kQrvcmKey, "Modem_DeviceName", 0x0044004D);  // "MD"
         WriteNumber(kLM, kQrvcmKey, "Modem_PortName", 0x00370043);    // "C7"
       },
       0, u'9', u"MD", u"C7", u"C7"},
      {"manual texts too long, a baud rate text too long",
       [&] {
         WriteNumber(kLM, kQrvcmKey, "AutoFind", 0);
         WriteText(kLM, kQrvcmKey, "Modem_BaudRate", u"9600");
         WriteText(kLM, kQrvcmKey, "Modem_DeviceName", long_port);
         WriteText(kLM, kQrvcmKey, "Modem_PortName", long_port);
       },
       0, 115200, u"", u"", u""},
      {"a port name that just fits",
       [&] {
         WriteNumber(kLM, kQrvcmKey, "AutoFind", 0);
         WriteText(kLM, kQrvcmKey, "Modem_PortName", fitting_port);
       },
       0, 115200, u"", fitting_port, fitting_port},
      {"a stored command channel too long: searched for instead",
       [&] { WriteText(kLM, kDevicePriorityKey, "CmdChannel", long_port); }, 1, 115200, u"", u"",
       u""},
      {"a stored command channel of the wrong type",
       [] { WriteNumber(kLM, kDevicePriorityKey, "CmdChannel", 0x00370043); }, 1, 115200, u"", u"",
       u"C7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unload();
    UseHandset();
    c.write();
    Load();
    int32_t auto_find = -1, reserved = 0;
    uint32_t baud_rate = 0;
    GuardedBuffer<char16_t> device(256), type(256), dial(256), nai(256), password(256);
    ASSERT_EQ(QrvGetModemConfig(&auto_find, device.data(), type.data(), &reserved, &baud_rate,
                                dial.data(), nai.data(), password.data()),
              QRV_OK);
    EXPECT_EQ(auto_find, c.auto_find);
    EXPECT_EQ(baud_rate, c.baud_rate);
    EXPECT_EQ(device.Text(), c.device);
    EXPECT_EQ(ModemChannel().m_strPortName.Get(), c.port);
    EXPECT_EQ(ModemChannel().m_strCmdChannel.Get(), c.command_channel);
    for (const auto* b : {&device, &type, &dial, &nai, &password}) EXPECT_TRUE(b->GuardsIntact());
  }
  // A command channel of garbage is only a port that cannot be opened.
  Unload();
  UseHandset();
  WriteNumber(kLM, kDevicePriorityKey, "CmdChannel", 0xFFFFD800);  // a lone surrogate and more
  Load();
  GuardedBuffer<char16_t> number(256);
  EXPECT_EQ(QrvGetMinNo(number.data()), QRV_ERR_MODEM);
  EXPECT_TRUE(number.Untouched());
  EXPECT_TRUE(number.GuardsIntact());
}

class OnlineRegistryFaults : public ConnectionTest {};

TEST_F(OnlineRegistryFaults, StoredHeaderNumberAndSettingsOfTheWrongTypeOrTooLong) {
  Start("ORVANTA LUMENWAVE Test", "outcome = none\n");
  ConnectFully();
  const std::u16string within_2048(1000, u'h');  // read, then cut to the caller's 255 units
  const std::u16string beyond_2048(1100, u'h');
  const std::u16string beyond_512(300, u'Q');
  std::u16string digits_189;
  for (int i = 0; i < 63; ++i) digits_189 += u"012";
  struct Case {
    const char* name;
    std::function<void()> write;
    std::u16string header;  // QrvGetUserAgentHeader with no header in memory
    std::u16string number;  // QrvGetMinNo with no number in memory
  } const cases[] = {
      {"long texts within their buffers",
       [&] {
         WriteText(kLM, kQrvcmKey, "UA-Header", within_2048);
         std::u16string encoded;  // Base64 of "012" 63 times
         for (int i = 0; i < 63; ++i) encoded += u"MDEy";
         WriteText(kLM, kQrvcmKey, "DeviceMinNo", encoded);
       },
       std::u16string(255, u'h'), digits_189},
      {"texts beyond their buffers: not read",
       [&] {
         WriteText(kLM, kQrvcmKey, "UA-Header", beyond_2048);
         WriteText(kLM, kQrvcmKey, "DeviceMinNo", beyond_512);
       },
       u"", u""},
      {"numbers where texts belong",
       [] {
         WriteNumber(kLM, kQrvcmKey, "UA-Header", 0x00420041);    // "AB"
         WriteNumber(kLM, kQrvcmKey, "DeviceMinNo", 0x00520051);  // "QR": Base64 of one byte
       },
       u"AB", u"A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    DataConnection().m_strUserAgentHeader.Clear();
    ModemChannel().m_strMin.Clear();
    GuardedBuffer<char16_t> header(256), number(256);
    EXPECT_EQ(QrvGetUserAgentHeader(header.data()), QRV_OK);
    EXPECT_EQ(QrvGetMinNo(number.data()), QRV_OK);
    EXPECT_EQ(header.Text(), c.header);
    EXPECT_EQ(number.Text(), c.number);
    EXPECT_EQ(ModemChannel().m_strMin.Get(), c.number);
    EXPECT_TRUE(header.GuardsIntact());
    EXPECT_TRUE(number.GuardsIntact());
  }

  // The header's settings: a number read as text is its units, a text too long its default, and
  // a text that fits but makes the header longer than 255 units is cut there. ("Color" and the
  // identity row are written by the composition itself.)
  WriteText(kLM, kQrvcmKey, "ServiceType", beyond_2048);
  WriteNumber(kLM, kQrvcmKey, "BrowserType", 3);  // the units 3 and 0: one unit, "0" before it
  WriteText(kLM, kQrvcmKey, "BrowserVersion", within_2048);
  DataConnection().ComposeUserAgentHeader(ModemChannel());
  const std::u16string composed = DataConnection().m_strUserAgentHeader.Get();
  ASSERT_EQ(composed.size(), 255u);
  EXPECT_EQ(composed.substr(0, 12), std::u16string(u"QRV22LW010\x03h")) << Narrow(composed);
  EXPECT_EQ(composed.back(), u'h');
  GuardedBuffer<char16_t> header(256);
  EXPECT_EQ(QrvGetUserAgentHeader(header.data()), QRV_OK);
  EXPECT_EQ(header.Text(), composed);
  EXPECT_TRUE(header.GuardsIntact());

  // The phone's status as a text: its first bytes are the number.
  WriteText(kLM, kPhoneStateKey, "Status", u"\x10");
  EXPECT_EQ(QrvIsPhoneActive(), QRV_ERR_NO);
  WriteText(kLM, kPhoneStateKey, "Status", u"A");  // 0x41: bit 0x10 clear
  EXPECT_EQ(QrvIsPhoneActive(), QRV_OK);
  WriteText(kLM, kPhoneStateKey, "Status", u"AB");  // six bytes: not read
  EXPECT_EQ(QrvIsPhoneActive(), QRV_ERR_NO);
}

}  // namespace
}  // namespace qrvcm
