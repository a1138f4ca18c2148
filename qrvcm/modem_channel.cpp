#include "qrvcm/modem_channel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/code_page.h"
#include "qrvcm/base64.h"
#include "qrvcm/model_code.h"
#include "qrvcm/modem_text.h"
#include "qrvcm/settings_registry.h"
#include "qrvcm/telephony.h"

namespace qrvcm {
namespace {

using namespace std::chrono_literals;

// The modem has this long to answer; its reply is read once, as far as it has come.
constexpr auto kReplyWait = 250ms;
constexpr size_t kReplyCapacity = 1023;
constexpr auto kWipiRetryWait = 500ms;
constexpr size_t kMinDigitsKept = 11;

// The handset's local clock as the WIPI time text reads.
std::string LocalClockText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::snprintf(text, sizeof text, "0,%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

CModemChannel::CModemChannel() = default;

// The port itself closes with m_port, whatever the model code: nothing of it may outlive the
// library.
CModemChannel::~CModemChannel() { ClosePort(); }

CModemChannel::Outcome CModemChannel::Exchange(const AtCommand& at, std::u16string_view port_name,
                                               std::string* reply, size_t* value_at) {
  if (!m_port.valid()) {
    std::string name;
    if (port_name.empty() || !platform::Ok(platform::Utf16ToUtf8(port_name, &name))) {
      return Outcome::kNoLine;
    }
    if (!platform::Ok(platform::OpenSerialPort(name, &m_port))) return Outcome::kNoLine;
    if (!platform::Ok(platform::ConfigureSerialPort(m_port))) {
      ClosePortLocked();
      return Outcome::kNoLine;
    }
  }
  // The reply read must be this command's: what is still on the line (the tail of a late
  // answer, the rest of a flood beyond the 1023 bytes read) stays there also across a close and
  // an open of the port, and would be taken for it.
  platform::DiscardArrivedBytes(m_port);
  std::span<const uint8_t> command(reinterpret_cast<const uint8_t*>(at.command.data()),
                                   at.command.size());
  if (!platform::Ok(platform::WriteSerialPort(m_port, command))) {
    ClosePortLocked();
    return Outcome::kNoLine;
  }
  std::this_thread::sleep_for(kReplyWait);
  std::array<uint8_t, kReplyCapacity + 1> buffer{};
  size_t count = 0;
  if (!platform::Ok(platform::ReadArrivedBytes(
          m_port, std::span<uint8_t>(buffer.data(), kReplyCapacity), &count))) {
    ClosePortLocked();
    return Outcome::kNoLine;
  }
  // The reply is text: it ends at its first NUL byte.
  const char* bytes = reinterpret_cast<const char*>(buffer.data());
  reply->assign(bytes, strnlen(bytes, count));
  std::optional<size_t> found = FindReplyValue(*reply, at.tag);
  if (!found) return Outcome::kNoMatch;
  *value_at = *found;
  return Outcome::kMatch;
}

void CModemChannel::ClosePortLocked() { platform::CloseSerialPort(&m_port); }

void CModemChannel::ClosePort() {
  if (UsesTelephony(CurrentModelCode())) return;
  std::lock_guard lock(m_portMutex);
  ClosePortLocked();
}

bool CModemChannel::PortOpen() const {
  std::lock_guard lock(m_portMutex);
  return m_port.valid();
}

bool CModemChannel::LearnSubscriberNumber(char16_t* number, const char16_t* port_name) {
  if (UsesTelephony(CurrentModelCode())) {
    if (!WipiRequestWithRetry()) return false;
    StoreMinNumber();
    return true;
  }
  std::lock_guard lock(m_portMutex);
  std::u16string port(CallerText(port_name));
  if (port.empty()) port = m_strCmdChannel.Get();
  std::string reply;
  size_t value_at = 0;
  bool matched = Exchange(kDialCommand, port, &reply, &value_at) == Outcome::kMatch;
  if (matched) {
    std::u16string digits = WidenModemText(SubscriberNumber(reply.substr(value_at)));
    // The caller's buffer holds 256 units; the carrier's number is its first 11 digits.
    size_t shown = std::min(digits.size(), WideText::kCapacity - 1);
    std::copy_n(digits.begin(), shown, number);
    number[shown] = u'\0';
    m_strMin.Set(std::u16string_view(digits).substr(0, kMinDigitsKept));
    StoreMinNumber();
  }
  ClosePortLocked();
  return matched;
}

bool CModemChannel::LearnLocation(QrvLocation* location) {
  std::lock_guard lock(m_portMutex);
  // A channel taken from the stored "CmdChannel", or one after the clean-up, knows no port
  // name; the modem answers its location on the command channel too.
  std::u16string port = m_strPortName.Get();
  if (port.empty()) port = m_strCmdChannel.Get();
  std::string reply;
  size_t value_at = 0;
  // The port stays open after any reply, parsed or not.
  if (Exchange(kLocationCommand, port, &reply, &value_at) != Outcome::kMatch) return false;
  if (!ParseLocation(std::string_view(reply).substr(value_at), location)) return false;
  SetLocation(*location);
  WriteNumber(kLM, kQrvcmKey, "dwSID", location->sid);
  WriteNumber(kLM, kQrvcmKey, "dwNID", location->nid);
  WriteNumber(kLM, kQrvcmKey, "dwRegZone", location->reg_zone);
  WriteNumber(kLM, kQrvcmKey, "dwBaseID", location->base_id);
  WriteNumber(kLM, kQrvcmKey, "dwPilotPn", location->pilot_pn);
  return true;
}

bool CModemChannel::LearnSignalLevel(uint32_t* level) {
  int32_t value = 0;
  if (UsesTelephony(CurrentModelCode())) {
    if (!WipiRequestWithRetry()) return false;
    // The telephony library's field is already the level.
    if (!ParseLevelField(m_szSignal.Get(), &value)) return false;
    *level = static_cast<uint32_t>(value);
    return true;
  }
  std::lock_guard lock(m_portMutex);
  std::string reply;
  size_t value_at = 0;
  bool parsed =
      Exchange(kLevelCommand, m_strCmdChannel.Get(), &reply, &value_at) == Outcome::kMatch &&
      ParseLevelField(std::string_view(reply).substr(value_at), &value);
  if (parsed) *level = MapSignalLevel(value);
  ClosePortLocked();
  return parsed;
}

bool CModemChannel::LearnNetworkTime(QrvSystemTime* time) {
  if (UsesTelephony(CurrentModelCode())) {
    WipiRequest();
    ParseTimeText(m_szTime.Get(), time);
    return true;
  }
  std::lock_guard lock(m_portMutex);
  std::string reply;
  size_t value_at = 0;
  bool matched =
      Exchange(kPingCommand, m_strCmdChannel.Get(), &reply, &value_at) == Outcome::kMatch;
  if (matched) ParseTimeText(std::string_view(reply).substr(value_at), time);
  ClosePortLocked();
  return matched;
}

bool CModemChannel::WipiRequest() {
  m_szSignal.Clear();
  m_szTime.Clear();
  std::array<uint8_t, kWipiRecordBytes> record{};
  if (!TelephonyWipiRecord(&record)) return false;
  m_szSignal.Set(WipiRecordText(record, kWipiSignalLengthAt, kWipiSignalField));
  if (CurrentModelCode() == 15) {
    m_szTime.Set(LocalClockText());
  } else {
    m_szTime.Set(WipiRecordText(record, kWipiTimeLengthAt, kWipiTimeField));
  }
  // The MIN's copy always keeps a byte for its terminator.
  m_strMin.Set(WidenModemText(WipiRecordText(record, kWipiMinLengthAt, kWipiMinField - 1)));
  return true;
}

bool CModemChannel::WipiRequestWithRetry() {
  if (WipiRequest()) return true;
  std::this_thread::sleep_for(kWipiRetryWait);
  return WipiRequest();
}

void CModemChannel::StoreMinNumber() {
  std::string encoded = base64::Encode(NarrowModemText(m_strMin.Get()));
  WriteText(kLM, kQrvcmKey, "DeviceMinNo", std::u16string(encoded.begin(), encoded.end()));
}

void CModemChannel::Reset() {
  m_strDeviceName.Clear();
  m_strPortName.Clear();
  ClearLocation();
  m_szSignal.Clear();
  m_szTime.Clear();
  ClosePort();
}

QrvLocation CModemChannel::Location() const {
  return QrvLocation{m_dwSid.load(), m_dwNid.load(), m_dwRegZone.load(), m_dwBaseId.load(),
                     m_dwPilotPn.load()};
}

void CModemChannel::SetLocation(const QrvLocation& location) {
  m_dwSid = location.sid;
  m_dwNid = location.nid;
  m_dwRegZone = location.reg_zone;
  m_dwBaseId = location.base_id;
  m_dwPilotPn = location.pilot_pn;
}

}  // namespace qrvcm
