// The portal library's exports given the inputs at the edges of what they take: texts missing,
// empty, at and past their fields (256 units, 128 for the application text), outputs filled to
// their capacity (256 units, 1024 where the header says so), and the carrier library's model
// codes at the edges of its table. Every output buffer has guard units on both sides.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "handset/modem/pty_modem.h"
#include "qrvcm/guarded_buffer.h"
#include "qrvcm/model_code.h"
#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"
#include "runocm/settings.h"

namespace runocm {
namespace {

using qrvcm::GuardedBuffer;

std::u16string Units(size_t count, char16_t unit) { return std::u16string(count, unit); }

// The text as a heap block of exactly its size with its NUL (a read past the NUL shows under
// ASan), or a null pointer.
class Argument {
 public:
  explicit Argument(const std::optional<std::u16string>& text) : given_(text.has_value()) {
    if (text) {
      units_.assign(text->begin(), text->end());
      units_.push_back(u'\0');
    }
  }
  const char16_t* get() const { return given_ ? units_.data() : nullptr; }

 private:
  bool given_;
  std::vector<char16_t> units_;
};

class BadInput : public PortalTest {
 protected:
  void SetUp() override { LoadOnHandset(); }

  // The carrier library's connect thread, started by an offline connect call, has ended: the
  // handset's telephony library does not answer, so it fails at once.
  void WaitUntilIdle() {
    for (int i = 0; i < 1000 && QrvGetCurState() != CS_IDLE; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(QrvGetCurState(), CS_IDLE);
  }
};

TEST_F(BadInput, CheckUserNumRefusesEveryLengthButTenAndThirteen) {
  Authorize().m_strUserNum.Set(u"kept");
  const std::optional<std::u16string> numbers[] = {
      std::nullopt,      u"",
      Units(9, u'1'),    Units(11, u'1'),
      Units(12, u'1'),   Units(14, u'1'),
      Units(255, u'1'),  Units(256, u'1'),
      Units(266, u'1'),  // cut to the field first: 255 units are no number either
      Units(4000, u'1'),
  };
  for (const auto& number : numbers) {
    Argument argument(number);
    EXPECT_EQ(RUNOCheckUserNum(argument.get()), -1) << (number ? number->size() : 0);
    EXPECT_EQ(Authorize().m_strUserNum.Get(), u"kept");
    std::lock_guard lock(Authorize().m_threadMutex);
    EXPECT_FALSE(Authorize().m_hAuthThread.valid()) << "no authorisation started";
  }
}

TEST_F(BadInput, ConnectCallTextsMissingEmptyAtAndPastTheirField) {
  struct Case {
    const char* name;
    std::optional<std::u16string> id, password;
    int32_t save_login;
    std::u16string kept_id, kept_password;
  } const cases[] = {
      {"both missing", std::nullopt, std::nullopt, 0, u"", u""},
      {"ID missing", std::nullopt, u"p", 0, u"", u""},
      {"password missing", u"i", std::nullopt, 0, u"", u""},
      {"ID empty", u"", u"p", 0, u"", u""},
      {"both one unit", u"i", u"p", 1, u"i", u"p"},
      {"both 255 units", Units(255, u'i'), Units(255, u'p'), 1, Units(255, u'i'), Units(255, u'p')},
      {"256 and 257 units", Units(256, u'i'), Units(257, u'p'), 1, Units(255, u'i'),
       Units(255, u'p')},
      {"4000 units", Units(4000, u'i'), Units(4000, u'p'), 1, Units(255, u'i'), Units(255, u'p')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool second : {false, true}) {
      Argument id(c.id), password(c.password);
      // Offline without authorising: recorded, then the dial is asked for.
      EXPECT_EQ(second ? RUNOConnectServer2(nullptr, 0, id.get(), password.get(), 0, 7)
                       : RUNOConnectServer(nullptr, 0, id.get(), password.get(), 0),
                0);
      EXPECT_EQ(Authorize().m_nSaveLogin.load(), c.save_login);
      EXPECT_EQ(Authorize().m_strID.Get(), c.kept_id);
      EXPECT_EQ(Authorize().m_strPassword.Get(), c.kept_password);
      EXPECT_EQ(Authorize().m_nProxy.load(), second ? 7 : 1);
      WaitUntilIdle();
    }
  }
  // Offline and authorising with no window: refused before anything is recorded.
  Authorize().m_strID.Set(u"recorded");
  Argument long_id(Units(300, u'x'));
  EXPECT_EQ(RUNOConnectServer(nullptr, 1, long_id.get(), long_id.get(), 1), -1);
  EXPECT_EQ(Authorize().m_strID.Get(), u"recorded");
}

TEST_F(BadInput, AppKindAndVersionAtItsFieldOf128) {
  struct Case {
    std::optional<std::u16string> text;
    std::u16string kept;
  } const cases[] = {
      {std::nullopt, u""},
      {u"", u""},
      {Units(126, u'a'), Units(126, u'a')},
      {Units(127, u'b'), Units(127, u'b')},
      {Units(128, u'c'), Units(127, u'c')},
      {Units(129, u'd'), Units(127, u'd')},
      {Units(255, u'e'), Units(127, u'e')},
      {Units(256, u'f'), Units(127, u'f')},
  };
  for (const Case& c : cases) {
    Argument argument(c.text);
    EXPECT_EQ(RUNOSetAppKindNVersion(argument.get()), 0);
    EXPECT_EQ(Authorize().m_strAppKindNVersion.Get(), c.kept) << (c.text ? c.text->size() : 0);
  }
}

// Every field full, online: each output gets what its size holds, never more.
TEST_F(BadInput, OutputsAtTheirCapacityStayWithinTheCallersBuffer) {
  GoOnline();
  CAuthorize& a = Authorize();
  a.m_strCookie.Set(Units(400, u'c'));
  a.m_strUserAgentString.Set(Units(400, u'u'));
  a.m_strBrowserVersion.Set(Units(2000, u'v'));
  qrvcm::ModemChannel().m_strMin.Set(Units(400, u'1'));
  ASSERT_EQ(RUNOSetModemConfig(Units(300, u'D').c_str(), Units(300, u'T').c_str(), 0, 9600,
                               Units(300, u'9').c_str(), Units(300, u'N').c_str(),
                               Units(300, u'P').c_str()),
            0);

  struct Text {
    const char* name;
    size_t capacity;  // the caller's buffer, as the header states it
    std::function<int32_t(char16_t*)> call;
    std::u16string expected;
  } const texts[] = {
      {"cookie", 256, RUNOGetCookie, Units(255, u'c')},
      // The text comes from a 256-unit field into a buffer of 1024.
      {"user-agent text", 1024, RUNOGetUserAgentString, Units(255, u'u')},
      {"browser version", 1024, RUNOGetBrowserVersion, Units(1023, u'v')},
      {"subscriber number", 256, RUNOGetMinNo, Units(255, u'1')},
  };
  for (const Text& t : texts) {
    GuardedBuffer<char16_t> out(t.capacity);
    EXPECT_EQ(t.call(out.data()), 0) << t.name;
    EXPECT_EQ(out.Text(), t.expected) << t.name;
    EXPECT_TRUE(out.GuardsIntact()) << t.name;
  }

  int32_t auto_find = -1, reserved = 0;
  uint32_t baud_rate = 0;
  GuardedBuffer<char16_t> device(256), type(256), dial(256), nai(256), password(256);
  EXPECT_EQ(RUNOGetModemConfig(&auto_find, device.data(), type.data(), &reserved, &baud_rate,
                               dial.data(), nai.data(), password.data()),
            0);
  for (const auto* b : {&device, &type, &dial, &nai, &password}) {
    EXPECT_EQ(b->Text().size(), 255u);
    EXPECT_TRUE(b->GuardsIntact());
  }
  EXPECT_EQ(auto_find, 0);
  EXPECT_EQ(baud_rate, 9600u);

  // The records and numbers: each written within its size.
  GuardedBuffer<RunoUserAgentInfo> info(1, 0xAB);
  EXPECT_EQ(RUNOGetUserAgentStruct(info.data()), 0);
  EXPECT_EQ(info->reserved, static_cast<int32_t>(0xABABABAB)) << "not written";
  EXPECT_EQ(info->padding, 0xAB) << "not written";
  EXPECT_TRUE(info.GuardsIntact());
  GuardedBuffer<QrvLocation> location(1);
  EXPECT_EQ(RUNOGetLocation(location.data()), 0);
  EXPECT_TRUE(location.GuardsIntact());
  GuardedBuffer<uint32_t> counters(2), level(1), percent(1);
  EXPECT_EQ(RUNOGetStatistics(counters.data(), counters.data() + 1), 0);
  EXPECT_EQ(RUNOGetAntenaLevel(level.data()), -3) << "online, model code 1";
  EXPECT_TRUE(level.Untouched());
  RUNOGetBatteryLevel(percent.data());
  for (const auto* b : {&counters, &level, &percent}) EXPECT_TRUE(b->GuardsIntact());
}

// The queries through the carrier library at the edges of its model table: the modem answers on
// model codes 0 to 11 and unknown codes, the telephony library on 12 to 16, where the subscriber
// number reaches the portal library only through "DeviceMinNo".
TEST_F(BadInput, ModelCodesAtTheEdgesOfTheCarrierTable) {
  handset::PhoneSettings phone;
  phone.wipi_min = "01612345678";
  phone.wipi_signal = "0,-80,3";
  phone.wipi_time = "0,20261213120000";
  SetPhone(phone);
  qrvcm::WriteText(qrvcm::kLM, qrvcm::kDevicePriorityKey, "CmdChannel", u"COM7:");
  qrvcm::ModemChannel().m_strCmdChannel.Set(u"COM7:");
  handset::ModemSettings modem_settings;
  modem_settings.time = "20261213061715";
  handset::PtyModem modem;
  std::string error;
  ASSERT_TRUE(modem.Open("COM7:", modem_settings, &error)) << error;
  ASSERT_TRUE(modem.StartThread(&error)) << error;

  struct Case {
    int32_t code;
    std::u16string number;
    uint32_t level;
    uint16_t hour;  // of the network time
  };
  const uint32_t telephony_level = static_cast<uint32_t>(-80);
  const Case cases[] = {
      {-1, u"01012345678", 5, 6},
      {0, u"01012345678", 5, 6},
      {11, u"01012345678", 5, 6},
      {12, u"01612345678", telephony_level, 12},
      {13, u"01612345678", telephony_level, 12},
      {14, u"01612345678", telephony_level, 12},
      {16, u"01612345678", telephony_level, 12},
      {17, u"01012345678", 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model code " << c.code);
    qrvcm::SetModelCode(c.code);
    platform::DeleteRegistryValue(kLM, kSharedKey, "DeviceMinNo");
    GuardedBuffer<char16_t> number(256);
    EXPECT_EQ(RUNOGetMinNo(number.data()), 0);
    EXPECT_EQ(number.Text(), c.number);
    EXPECT_TRUE(number.GuardsIntact());
    GuardedBuffer<uint32_t> level(1);
    EXPECT_EQ(RUNOGetAntenaLevel(level.data()), 0);
    EXPECT_EQ(*level, c.level);
    EXPECT_TRUE(level.GuardsIntact());
    GuardedBuffer<QrvSystemTime> time(1);
    EXPECT_EQ(RUNOGetCurrentTime(time.data()), 0);
    EXPECT_EQ(time->hour, c.hour);
    EXPECT_TRUE(time.GuardsIntact());
  }
  qrvcm::SetModelCode(0);
  qrvcm::ModemChannel().ClosePort();
  modem.Close();
}

}  // namespace
}  // namespace runocm
