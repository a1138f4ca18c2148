// The carrier library's exports given the inputs at the edges of what they take: caller texts
// missing, empty, at and past the 256-unit fields, outputs filled to their capacity, and every
// model code at the edges of the model table (and codes the table does not have). Every output
// buffer has guard units on both sides, checked after each call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "handset/modem/pty_modem.h"
#include "platform/connection_manager.h"
#include "platform/handset_root.h"
#include "platform/serial_port.h"
#include "qrvcm/base64.h"
#include "qrvcm/guarded_buffer.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/model_code.h"
#include "qrvcm/modem_fixture.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

std::u16string Units(size_t count, char16_t unit) { return std::u16string(count, unit); }

// The modem settings as QrvGetModemConfig gives them, in guarded buffers of 256 units.
struct GuardedModemConfig {
  int32_t auto_find = -1;
  int32_t reserved = 0;
  uint32_t baud_rate = 0;
  GuardedBuffer<char16_t> device{256}, type{256}, dial{256}, nai{256}, password{256};

  GuardedModemConfig() {
    EXPECT_EQ(QrvGetModemConfig(&auto_find, device.data(), type.data(), &reserved, &baud_rate,
                                dial.data(), nai.data(), password.data()),
              QRV_OK);
    for (const auto* b : {&device, &type, &dial, &nai, &password}) {
      EXPECT_TRUE(b->GuardsIntact()) << "written past a 256-unit output";
    }
  }
};

// A line of the test's own behind `port`, answering the first command it gets with `reply`: for
// answers the handset's modem cannot be told to give (its settings file has lines of at most 200
// bytes, too short for a number of hundreds of digits).
class OneAnswerLine {
 public:
  OneAnswerLine(std::string_view port, std::string reply) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    if (!platform::Ok(platform::SerialPortLinkPath(port, &link_))) return;
    std::filesystem::create_directories(platform::RunDir() + "/ports");
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(ptsname(master_), link_);
    thread_ = std::thread([this, reply = std::move(reply)] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      std::string command;
      while (command.find('\r') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p = {master_, POLLIN, 0};
        // Before the port is opened the line reports a hang-up: wait for the opener.
        if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
          char buffer[64];
          ssize_t n = read(master_, buffer, sizeof buffer);
          if (n > 0) command.append(buffer, static_cast<size_t>(n));
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      for (size_t done = 0; done < reply.size() && std::chrono::steady_clock::now() < end;) {
        ssize_t n = write(master_, reply.data() + done, reply.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
      }
    });
  }
  ~OneAnswerLine() {
    if (thread_.joinable()) thread_.join();
    if (!link_.empty()) std::filesystem::remove(link_);
    if (master_ >= 0) close(master_);
  }
  OneAnswerLine(const OneAnswerLine&) = delete;
  OneAnswerLine& operator=(const OneAnswerLine&) = delete;

 private:
  int master_ = -1;
  std::string link_;
  std::thread thread_;
};

// The modem's handset, whose telephony library answers the WIPI request too.
class BadInput : public ModemTest {
 protected:
  void BeforeLoad() override {
    handset::PhoneSettings phone;
    phone.wipi_min = "01612345678";
    phone.wipi_signal = "0,-80,3";
    phone.wipi_time = "0,20261213120000";
    SetPhone(phone);
  }

  void TearDown() override {
    ModemTest::TearDown();
    if (connection_ != 0) platform::ReleaseConnection(connection_);
  }

  // A connection of the handset that is up, made the library's own.
  void GoOnline() {
    platform::ConnectionRequest request;
    request.network = 1;
    ASSERT_EQ(platform::RequestConnection(request, &connection_), platform::Result::kOk);
    for (int i = 0; i < 1000; ++i) {
      uint32_t status = 0;
      if (platform::ConnectionStatusOf(connection_, &status) == platform::Result::kOk &&
          status == platform::kConnectionConnected) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    DataConnection().m_hConnection = connection_;
    ASSERT_EQ(QrvIsOnline(), QRV_OK);
  }

  uint32_t connection_ = 0;
};

// Each text argument that the exports keep: what a missing text, an empty one and texts at and
// past the 256-unit field leave in it.
TEST_F(BadInput, CallerTextsMissingEmptyAtAndPastTheirField) {
  enum class Rule {
    kDefaulted,  // missing or empty: the export's default; any other text: kept, cut to 255
    kRequired,   // missing: QRV_ERR_ARGUMENT and the field unchanged; else kept, cut to 255
    kIgnored,    // the text is never looked at: the field holds the same value whatever it is
  };
  struct Slot {
    const char* name;
    // Calls the export with `text` in this argument and valid values in the others.
    std::function<int32_t(const char16_t*)> call;
    std::function<std::u16string()> kept;
    Rule rule;
    // kRequired, missing: what the field holds; none: what it held before the call.
    std::optional<std::u16string> when_missing = std::nullopt;
  };
  // The port search that QrvSetModemConfig runs first names the device as the handset does.
  ASSERT_EQ(QrvSetModemConfig(1, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), QRV_OK);
  const std::u16string searched_device = GuardedModemConfig().device.Text();
  ASSERT_FALSE(searched_device.empty());
  const std::vector<Slot> slots = {
      {"setting name", [](const char16_t* t) { return QrvSetInternetSettingInfo(t, u"c"); },
       [] { return DataConnection().m_strSettingName.Get(); }, Rule::kDefaulted},
      {"setting connection", [](const char16_t* t) { return QrvSetInternetSettingInfo(u"n", t); },
       [] { return DataConnection().m_strSettingConnection.Get(); }, Rule::kDefaulted},
      {"proxy host", [](const char16_t* t) { return QrvSetProxyInfo(1, t, u"8080"); },
       [] { return DataConnection().m_strProxyHost.Get(); }, Rule::kDefaulted},
      {"proxy port", [](const char16_t* t) { return QrvSetProxyInfo(-1, u"h", t); },
       [] { return DataConnection().m_strProxyPort.Get(); }, Rule::kDefaulted},
      {"proxy host, flag 0", [](const char16_t* t) { return QrvSetProxyInfo(0, t, t); },
       [] { return DataConnection().m_strProxyHost.Get(); }, Rule::kIgnored},
      {"proxy port, flag 0", [](const char16_t* t) { return QrvSetProxyInfo(0, t, t); },
       [] { return DataConnection().m_strProxyPort.Get(); }, Rule::kIgnored},
      {"device name",
       [](const char16_t* t) { return QrvSetModemConfig(0, t, u"m", 0, 9600, u"d", u"n", u"p"); },
       [] { return GuardedModemConfig().device.Text(); }, Rule::kRequired, searched_device},
      {"modem type",
       [](const char16_t* t) { return QrvSetModemConfig(0, u"D", t, 0, 9600, u"d", u"n", u"p"); },
       [] { return GuardedModemConfig().type.Text(); }, Rule::kRequired},
      {"dial number",
       [](const char16_t* t) { return QrvSetModemConfig(0, u"D", u"m", 0, 9600, t, u"n", u"p"); },
       [] { return GuardedModemConfig().dial.Text(); }, Rule::kRequired},
      {"NAI",
       [](const char16_t* t) { return QrvSetModemConfig(0, u"D", u"m", 0, 9600, u"d", t, u"p"); },
       [] { return GuardedModemConfig().nai.Text(); }, Rule::kRequired},
      {"NAI password",
       [](const char16_t* t) { return QrvSetModemConfig(0, u"D", u"m", 0, 9600, u"d", u"n", t); },
       [] { return GuardedModemConfig().password.Text(); }, Rule::kRequired},
      // AutoFind on: the texts are neither needed nor taken.
      {"modem type, AutoFind on",
       [](const char16_t* t) { return QrvSetModemConfig(1, t, t, 0, 0, t, t, t); },
       [] { return GuardedModemConfig().type.Text(); }, Rule::kIgnored},
  };
  struct Text {
    const char* name;
    std::optional<std::u16string> text;  // none: a null pointer
  };
  const Text texts[] = {{"missing", std::nullopt},
                        {"empty", u""},
                        {"one unit", u"x"},
                        {"255 units", Units(255, u'a')},
                        {"256 units", Units(256, u'b')},
                        {"257 units", Units(257, u'c')},
                        {"4000 units", Units(4000, u'd')}};
  for (const Slot& slot : slots) {
    ASSERT_EQ(slot.call(u""), QRV_OK);
    const std::u16string for_empty = slot.kept();
    for (const Text& t : texts) {
      SCOPED_TRACE(::testing::Message() << slot.name << ", " << t.name);
      // A known value first, so that "unchanged" can be told.
      ASSERT_EQ(slot.call(u"before"), QRV_OK);
      const std::u16string before = slot.kept();
      // The argument is its own heap block of exactly its size: a read past its NUL shows.
      std::vector<char16_t> argument;
      if (t.text) {
        argument.assign(t.text->begin(), t.text->end());
        argument.push_back(u'\0');
      }
      const int32_t result = slot.call(t.text ? argument.data() : nullptr);
      std::u16string expected = t.text ? t.text->substr(0, 255) : before;
      int32_t expected_result = QRV_OK;
      switch (slot.rule) {
        case Rule::kDefaulted:
          if (!t.text || t.text->empty()) expected = for_empty;
          break;
        case Rule::kRequired:
          if (!t.text) {
            expected_result = QRV_ERR_ARGUMENT;
            if (slot.when_missing) expected = *slot.when_missing;
          }
          break;
        case Rule::kIgnored:
          expected = for_empty;
          break;
      }
      EXPECT_EQ(result, expected_result);
      EXPECT_EQ(slot.kept(), expected);
    }
    if (slot.rule != Rule::kRequired) {
      EXPECT_FALSE(for_empty.empty()) << slot.name;
    }
  }
  // The manual settings went to the registry as they were kept, cut to the field.
  ASSERT_EQ(QrvSetModemConfig(0, u"D", u"m", 0, 9600, u"d", Units(300, u'n').c_str(),
                              Units(256, u'p').c_str()),
            QRV_OK);
  char16_t stored[1024] = {};
  ASSERT_TRUE(ReadText(kLM, kQrvcmKey, "NAI", stored, sizeof stored));
  EXPECT_EQ(std::u16string(stored), Units(255, u'n'));
  ASSERT_TRUE(ReadText(kLM, kQrvcmKey, "NAIPWD", stored, sizeof stored));
  EXPECT_EQ(std::u16string(stored), Units(255, u'p'));
}

TEST_F(BadInput, BaudRateZeroIsMissingAndAnyOtherIsKept) {
  struct Case {
    uint32_t baud_rate;
    int32_t result;
    uint32_t kept;
  } const cases[] = {{0, QRV_ERR_ARGUMENT, 9600}, {1, QRV_OK, 1}, {0xFFFFFFFF, QRV_OK, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    ASSERT_EQ(QrvSetModemConfig(0, u"D", u"m", 0, 9600, u"d", u"n", u"p"), QRV_OK);
    EXPECT_EQ(QrvSetModemConfig(0, u"D", u"m", 0, c.baud_rate, u"d", u"n", u"p"), c.result);
    EXPECT_EQ(GuardedModemConfig().baud_rate, c.kept) << c.baud_rate;
  }
}

// Outputs filled to what their fields hold, and a modem number longer than the caller's buffer.
TEST_F(BadInput, OutputsAtTheirCapacityStayWithinTheCallersBuffer) {
  struct Case {
    size_t digits;   // in the modem's answer
    int32_t result;  // of QrvGetMinNo offline
    size_t shown;    // units written to the 256-unit buffer
  } const cases[] = {
      {254, QRV_OK, 254},
      {255, QRV_OK, 255},
      {256, QRV_OK, 255},
      {700, QRV_OK, 255},
      // The answer with its OK no longer fits the 1023 bytes read.
      {1010, QRV_ERR_MODEM, 0},
  };
  ModemChannel().m_strCmdChannel.Set(u"COM5:");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    OneAnswerLine line("COM5:",
                       "\r\n*QRV*DIAL: 0" + std::string(c.digits - 1, '7') + "\r\n\r\nOK\r\n");
    ModemChannel().m_strMin.Set(u"kept");
    GuardedBuffer<char16_t> number(256);
    EXPECT_EQ(QrvGetMinNo(number.data()), c.result);
    EXPECT_TRUE(number.GuardsIntact());
    if (c.result == QRV_OK) {
      EXPECT_EQ(number.Text(), u"0" + Units(c.shown - 1, u'7'));
      EXPECT_EQ(ModemChannel().m_strMin.Get(), u"0" + Units(10, u'7')) << "the first 11 kept";
    } else {
      EXPECT_TRUE(number.Untouched());
      EXPECT_EQ(ModemChannel().m_strMin.Get(), u"kept");
    }
  }
  ModemChannel().m_strCmdChannel.Set(u"COM7:");

  // Every text field full: the outputs get 255 units and their NUL.
  ASSERT_EQ(QrvSetModemConfig(0, Units(999, u'D').c_str(), Units(999, u'T').c_str(), 0, 1,
                              Units(999, u'9').c_str(), Units(999, u'N').c_str(),
                              Units(999, u'P').c_str()),
            QRV_OK);
  GuardedModemConfig config;
  EXPECT_EQ(config.device.Text(), Units(255, u'D'));
  EXPECT_EQ(config.type.Text(), Units(255, u'T'));
  EXPECT_EQ(config.dial.Text(), Units(255, u'9'));
  EXPECT_EQ(config.nai.Text(), Units(255, u'N'));
  EXPECT_EQ(config.password.Text(), Units(255, u'P'));
  EXPECT_EQ(config.reserved, 1);

  GoOnline();
  DataConnection().m_strUserAgentHeader.Set(Units(400, u'H'));
  ModemChannel().m_strMin.Set(Units(400, u'1'));
  GuardedBuffer<char16_t> header(256), number(256);
  EXPECT_EQ(QrvGetUserAgentHeader(header.data()), QRV_OK);
  EXPECT_EQ(header.Text(), Units(255, u'H'));
  EXPECT_EQ(QrvGetMinNo(number.data()), QRV_OK);
  EXPECT_TRUE(number.GuardsIntact());
  EXPECT_TRUE(header.GuardsIntact());
  // The WIPI refresh while online took the telephony library's number.
  EXPECT_EQ(number.Text(), u"01612345678");
  GuardedBuffer<uint32_t> counters(2);
  EXPECT_EQ(QrvGetStatistics(counters.data(), counters.data() + 1), QRV_OK);
  EXPECT_TRUE(counters.GuardsIntact());
  GuardedBuffer<uint32_t> percent(1);
  QrvGetBatteryLevel(percent.data());
  EXPECT_TRUE(percent.GuardsIntact());
}

// The exports that depend on the model code, at every edge of the model table and at codes it
// does not have: the modem is asked on model codes 0 to 11 (and any unknown code), the telephony
// library on 12 to 16.
TEST_F(BadInput, ModelCodesAtTheEdgesOfTheTable) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string year_now = std::to_string(local.tm_year + 1900);
  struct Case {
    int32_t code;
    std::string number;            // QrvGetMinNo offline; "untouched": left as it is
    std::string stored_number;     // decoded "DeviceMinNo"
    uint32_t level;                // QrvGetAntennaLevel offline
    std::string time;              // QrvGetCurrentTime: the date, or "year" for the local clock
    bool port_closed_after_level;  // the level exchange closes it; the telephony's does not
    int32_t online_level_result;   // QrvGetAntennaLevel online
  };
  const uint32_t telephony_level = static_cast<uint32_t>(-80);  // the WIPI field, not mapped
  const Case cases[] = {
      {-1, "01012345678", "01012345678", 5, "20261213", true, QRV_ERR_NO_VALUE},
      {0, "01012345678", "01012345678", 5, "20261213", true, QRV_ERR_NO_VALUE},
      {11, "01012345678", "01012345678", 5, "20261213", true, QRV_ERR_NO_VALUE},
      {12, "untouched", "01612345678", telephony_level, "20261213", false, QRV_ERR_NO_VALUE},
      {13, "untouched", "01612345678", telephony_level, "20261213", false, QRV_ERR_NO_VALUE},
      {14, "untouched", "01612345678", telephony_level, "20261213", false, QRV_ERR_NO_VALUE},
      // Model code 15 takes its time from the handset's own clock, and asks for the level while
      // online when the command channel is not the modem's port.
      {15, "untouched", "01612345678", telephony_level, "year", false, QRV_OK},
      {16, "untouched", "01612345678", telephony_level, "20261213", false, QRV_ERR_NO_VALUE},
      {17, "01012345678", "01012345678", 5, "20261213", true, QRV_ERR_NO_VALUE},
      {1000, "01012345678", "01012345678", 5, "20261213", true, QRV_ERR_NO_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model code " << c.code);
    // Every case begins offline, with the port closed and nothing learned.
    DataConnection().m_hConnection = 0;
    SetModelCode(0);  // on model codes 12 to 16 closing does nothing
    ModemChannel().ClosePort();
    ModemChannel().m_strMin.Clear();
    platform::DeleteRegistryValue(kLM, kQrvcmKey, "DeviceMinNo");
    SetModelCode(c.code);

    GuardedBuffer<char16_t> number(256);
    EXPECT_EQ(QrvGetMinNo(number.data()), QRV_OK);
    EXPECT_EQ(number.Untouched() ? std::u16string(u"untouched") : number.Text(),
              std::u16string(c.number.begin(), c.number.end()));
    EXPECT_TRUE(number.GuardsIntact());
    char16_t stored[256] = {};
    ASSERT_TRUE(ReadText(kLM, kQrvcmKey, "DeviceMinNo", stored, sizeof stored));
    std::u16string encoded(stored);
    EXPECT_EQ(base64::Decode(std::string(encoded.begin(), encoded.end())), c.stored_number);

    // The location comes from the modem on every model code, and leaves the port open.
    GuardedBuffer<QrvLocation> location(1);
    EXPECT_EQ(QrvGetLocation(location.data()), QRV_OK);
    EXPECT_EQ(location->pilot_pn, 300u);
    EXPECT_TRUE(location.GuardsIntact());
    EXPECT_TRUE(ModemChannel().PortOpen());

    GuardedBuffer<uint32_t> level(1);
    EXPECT_EQ(QrvGetAntennaLevel(level.data()), QRV_OK);
    EXPECT_EQ(*level, c.level);
    EXPECT_TRUE(level.GuardsIntact());
    EXPECT_EQ(ModemChannel().PortOpen(), !c.port_closed_after_level);

    GuardedBuffer<QrvSystemTime> time(1);
    EXPECT_EQ(QrvGetCurrentTime(time.data()), QRV_OK);
    EXPECT_TRUE(time.GuardsIntact());
    char date[16];
    std::snprintf(date, sizeof date, "%04u%02u%02u", time->year, time->month, time->day);
    if (c.time == "year") {
      EXPECT_EQ(std::to_string(time->year), year_now);
    } else {
      EXPECT_EQ(date, c.time);
    }
    EXPECT_EQ(time->day_of_week, 0);
    EXPECT_EQ(time->milliseconds, 0);

    // Nothing is connected: no model code lets QrvDisconnect through from the idle state.
    EXPECT_EQ(QrvDisconnect(), QRV_ERR_OFFLINE);

    // Online: only model code 15 asks for the level, and only off the modem's own port.
    if (connection_ == 0) GoOnline();
    DataConnection().m_hConnection = connection_;
    GuardedBuffer<uint32_t> online_level(1);
    EXPECT_EQ(QrvGetAntennaLevel(online_level.data()), c.online_level_result);
    EXPECT_TRUE(online_level.GuardsIntact());
    if (c.online_level_result != QRV_OK) {
      EXPECT_TRUE(online_level.Untouched());
    }
  }
}

// The port candidates each model code fills, at the table's edges: 12 to 16 leave the list as
// it was, a code the table does not have takes the list of codes 0 to 3.
TEST_F(BadInput, PortCandidatesAtTheEdgesOfTheTable) {
  struct Case {
    int32_t code;
    std::u16string first, last;
  } const cases[] = {
      {4, u"DPR2:", u"Hayes Compatible on COM1:"},
      {11, u"COM9:", u"Hayes Compatible on COM1:"},  // two replaced, three kept from code 4
      {12, u"COM9:", u"Hayes Compatible on COM1:"},
      {16, u"COM9:", u"Hayes Compatible on COM1:"},
      {17, u"SMP1:", u"Hayes Compatible on COM1:"},
      {-1, u"SMP1:", u"Hayes Compatible on COM1:"},
      {0, u"SMP1:", u"Hayes Compatible on COM1:"},
  };
  for (const Case& c : cases) {
    SetModelCode(c.code);
    EXPECT_EQ(QrvSetModemConfig(1, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), QRV_OK);
    EXPECT_EQ(PortCandidates().m_strNames.front().Get(), c.first) << c.code;
    EXPECT_EQ(PortCandidates().m_strNames.back().Get(), c.last) << c.code;
  }
}

}  // namespace
}  // namespace qrvcm
