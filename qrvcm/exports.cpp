// The library's exported functions. None lets an exception out: a failure inside becomes the
// export's failure code.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/power_status.h"
#include "qrvcm/base64.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/library.h"
#include "qrvcm/model_code.h"
#include "qrvcm/modem_text.h"
#include "qrvcm/settings_registry.h"
#include "qrvcm/telephony.h"

namespace qrvcm {
namespace {

// Runs an export's body; anything thrown answers `on_throw`.
template <typename Body>
int32_t Guarded(int32_t on_throw, Body body) {
  // Every export runs its body here, so an exception of any type ends as the export's chosen code
  // instead of crossing the C boundary. The code differs by export: QRV_OK for QrvCheckNoSVC,
  // QrvGetModemConfig and the setters, and QRV_ERR_BUSY for QrvConnect.
  try {
    return body();
  } catch (...) {
    return on_throw;
  }
}

// This is the bit of the phone state key's "Status" number that QrvIsPhoneActive reads as not
// active. A status of 0x30 has it and answers no; 0x1000 lacks it and answers yes.
constexpr uint32_t kPhoneNotActiveBit = 0x10;
// QrvGetAntennaLevel reports this level, with QRV_OK, when it is offline and the modem gives no
// level.
constexpr uint32_t kLevelWhenUnknown = 7;
// Gateways of the carrier's network, kept for callers that ask.
constexpr std::u16string_view kPortalGatewayHost = u"portal.qrv.co.kr";
// QrvSetProxyInfo sets this host, with port 1159, whenever the proxy is turned off, whatever host
// and port the caller passed.
constexpr std::u16string_view kDefaultGatewayHost = u"gw.qrv.co.kr";

}  // namespace
}  // namespace qrvcm

using namespace qrvcm;

extern "C" {

// Answers QRV_ERR_NO when telephony reports no service and QRV_OK otherwise, so zero means there
// is service. A throw also reads as service.
QRVCM_EXPORT int32_t QrvCheckNoSVC(void) {
  return Guarded(QRV_OK, [] { return TelephonyReportsNoService() ? QRV_ERR_NO : QRV_OK; });
}

// Hands the caller's window to the data connection's Connect and returns its result unchanged.
QRVCM_EXPORT int32_t QrvConnect(struct HandsetWindow* client) {
  return Guarded(QRV_ERR_BUSY, [&] { return DataConnection().Connect(client); });
}

QRVCM_EXPORT int32_t QrvDisconnect(void) {
  return Guarded(QRV_ERR_OFFLINE, [] { return DataConnection().Disconnect(); });
}

// Offline, the level is learned from the modem, and a failure is reported as level 7 with QRV_OK.
// Online, the modem is asked only on model code 15, and only when the command channel differs from
// the port name. Every other online case answers QRV_ERR_NO_VALUE and leaves *level as it was.
QRVCM_EXPORT int32_t QrvGetAntennaLevel(uint32_t* level) {
  return Guarded(QRV_ERR_NO_VALUE, [&] {
    CModemChannel& channel = ModemChannel();
    if (DataConnection().OnlineTest() != QRV_OK) {
      if (!channel.LearnSignalLevel(level)) *level = kLevelWhenUnknown;
      return QRV_OK;
    }
    if (CurrentModelCode() == 15 && channel.m_strCmdChannel.Get() != channel.m_strPortName.Get()) {
      return channel.LearnSignalLevel(level) ? QRV_OK : QRV_ERR_NO_VALUE;
    }
    return QRV_ERR_NO_VALUE;
  });
}

QRVCM_EXPORT int32_t QrvGetBatteryLevel(uint32_t* percent) {
  return Guarded(QRV_ERR_BATTERY, [&] {
    platform::PowerStatus status;
    if (platform::ReadPowerStatus(&status) != platform::Result::kOk) return QRV_ERR_BATTERY;
    // The charging bit is checked before the percentage, so charging at 20 or at 255 both give 100
    // and QRV_OK.
    if ((status.battery_flag & platform::kBatteryFlagCharging) != 0) {
      *percent = 100;
      return QRV_OK;
    }
    *percent = status.life_percent;
    // The percentage is already in *percent when this check runs. 57 answers QRV_OK, while 255
    // stays written yet answers QRV_ERR_BATTERY.
    return status.life_percent <= 100 ? QRV_OK : QRV_ERR_BATTERY;
  });
}

// A passing online test reports CS_CONNECTED whatever m_nState holds. Otherwise the stored state
// is returned, such as CS_IDLE before any connect or CS_DIALING while a request is under way.
QRVCM_EXPORT int32_t QrvGetCurState(void) {
  return Guarded(CS_IDLE, [] {
    CDataConnection& connection = DataConnection();
    return connection.OnlineTest() == QRV_OK ? CS_CONNECTED : connection.m_nState.load();
  });
}

QRVCM_EXPORT int32_t QrvGetCurrentTime(QrvSystemTime* time) {
  return Guarded(QRV_ERR_NO_VALUE, [&] {
    // The time is learned into a local first, so *time is written only on success and a failed
    // exchange leaves the caller's structure untouched.
    QrvSystemTime learned{};
    if (!ModemChannel().LearnNetworkTime(&learned)) return QRV_ERR_NO_VALUE;
    *time = learned;
    return QRV_OK;
  });
}

QRVCM_EXPORT int32_t QrvGetLocation(QrvLocation* location) {
  return Guarded(QRV_ERR_MODEM, [&] {
    CModemChannel& channel = ModemChannel();
    // Offline, LearnLocation asks the modem and writes the caller's structure itself. Online, no
    // Learn call is made and what Location() holds is copied.
    if (DataConnection().OnlineTest() != QRV_OK) {
      return channel.LearnLocation(location) ? QRV_OK : QRV_ERR_MODEM;
    }
    *location = channel.Location();
    return QRV_OK;
  });
}

QRVCM_EXPORT int32_t QrvGetMinNo(char16_t* number) {
  return Guarded(QRV_ERR_MODEM, [&] {
    CModemChannel& channel = ModemChannel();
    if (DataConnection().OnlineTest() != QRV_OK) {
      // Model codes 12 to 16 leave `number` as it is and only store "DeviceMinNo".
      return channel.LearnSubscriberNumber(number, nullptr) ? QRV_OK : QRV_ERR_MODEM;
    }
    // Online, a number already held in m_strMin is answered without any registry read, and
    // WipiRequest's result is not looked at.
    if (!channel.m_strMin.Empty()) {
      channel.WipiRequest();  // a refresh; the number held is answered either way
      channel.m_strMin.CopyTo(number, WideText::kCapacity);
      return QRV_OK;
    }
    // While online the modem is busy with the call: take what was stored when it was learned.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The buffer is 512 bytes. A stored value longer than that is not read, so the decoded number
    // is empty and the call still answers QRV_OK.
    std::array<char16_t, 256> stored{};
    if (!ReadText(kLM, kQrvcmKey, "DeviceMinNo", stored.data(), sizeof stored)) stored[0] = u'\0';
    // The stored value is Base64 text: it is narrowed, decoded and widened, so 63 repeats of
    // "MDEy" give "012" 63 times.
    std::u16string decoded = WidenModemText(base64::Decode(NarrowModemText(stored.data())));
    // The decoded number is cached in m_strMin, so the next online call takes the branch above and
    // skips the registry.
    channel.m_strMin.Set(decoded);
    // The number is cut to kCapacity - 1 units so the terminating NUL still fits in the caller's
    // buffer.
    size_t length = std::min(decoded.size(), WideText::kCapacity - 1);
    std::copy_n(decoded.begin(), length, number);
    number[length] = u'\0';
    return QRV_OK;
  });
}

// Copies the in-memory settings out with no registry read or modem exchange. *reserved is always
// 1, and each text is copied with WideText::kCapacity as its limit.
QRVCM_EXPORT int32_t QrvGetModemConfig(int32_t* auto_find, char16_t* device_name,
                                       char16_t* modem_type, int32_t* reserved, uint32_t* baud_rate,
                                       char16_t* dial_number, char16_t* nai,
                                       char16_t* nai_password) {
  return Guarded(QRV_OK, [&] {
    CDataConnection& connection = DataConnection();
    CModemChannel& channel = ModemChannel();
    *auto_find = connection.m_nAutoFind;
    channel.m_strDeviceName.CopyTo(device_name, WideText::kCapacity);
    connection.m_strModemType.CopyTo(modem_type, WideText::kCapacity);
    *reserved = 1;
    *baud_rate = channel.m_dwBaudRate;
    connection.m_strDialNumber.CopyTo(dial_number, WideText::kCapacity);
    connection.m_strNai.CopyTo(nai, WideText::kCapacity);
    connection.m_strNaiPassword.CopyTo(nai_password, WideText::kCapacity);
    return QRV_OK;
  });
}

// Answers QRV_OK and writes nothing.
QRVCM_EXPORT int32_t QrvGetProxyInfo(void) { return QRV_OK; }

QRVCM_EXPORT int32_t QrvGetStatistics(uint32_t* first, uint32_t* second) {
  // Delegates to Statistics; before any connect this answers QRV_ERR_OFFLINE.
  return Guarded(QRV_ERR_OFFLINE, [&] { return DataConnection().Statistics(first, second); });
}

QRVCM_EXPORT int32_t QrvGetUserAgentHeader(char16_t* header) {
  return Guarded(QRV_ERR_OFFLINE, [&] {
    CDataConnection& connection = DataConnection();
    // The online test comes before both sources. Offline, the caller's buffer is left untouched
    // even when a header is held in memory or stored.
    if (connection.OnlineTest() != QRV_OK) return QRV_ERR_OFFLINE;
    // A header composed in memory takes precedence over the registry's "UA-Header".
    if (!connection.m_strUserAgentHeader.Empty()) {
      connection.m_strUserAgentHeader.CopyTo(header, WideText::kCapacity);
      return QRV_OK;
    }
    // The stored header, read into a 2048-byte buffer and handed on within the caller's 256.
    std::array<char16_t, 1024> stored{};
    if (!ReadText(kLM, kQrvcmKey, "UA-Header", stored.data(), sizeof stored)) stored[0] = u'\0';
    std::u16string_view text(stored.data());
    // A stored header of 1000 units is read whole and cut here to kCapacity - 1 units, leaving
    // room for the NUL written below.
    text = text.substr(0, WideText::kCapacity - 1);
    std::copy(text.begin(), text.end(), header);
    header[text.size()] = u'\0';
    return QRV_OK;
  });
}

QRVCM_EXPORT int32_t QrvIsOnline(void) {
  // Whatever OnlineTest returns is passed through; QRV_OK means online.
  return Guarded(QRV_ERR_OFFLINE, [] { return DataConnection().OnlineTest(); });
}

QRVCM_EXPORT int32_t QrvIsPhoneActive(void) {
  return Guarded(QRV_ERR_NO, [] {
    uint32_t status = 0;
    // A missing or unreadable "Status" reads as not active.
    if (!ReadNumber(kLM, kPhoneStateKey, "Status", &status)) return QRV_ERR_NO;
    return (status & kPhoneNotActiveBit) == 0 ? QRV_OK : QRV_ERR_NO;
  });
}

// Always answers QRV_OK.
QRVCM_EXPORT int32_t QrvIsWlanConnection(void) { return QRV_OK; }

// Null and empty caller texts both fall back to the defaults, each argument on its own. The values
// are held only in memory; nothing is written to the registry here.
QRVCM_EXPORT int32_t QrvSetInternetSettingInfo(const char16_t* name, const char16_t* connection) {
  return Guarded(QRV_OK, [&] {
    CDataConnection& data = DataConnection();
    std::u16string_view name_text = CallerText(name);
    std::u16string_view connection_text = CallerText(connection);
    data.m_strSettingName.Set(name_text.empty() ? u"QRV PDA" : name_text);
    data.m_strSettingConnection.Set(connection_text.empty() ? u"QRVCM" : connection_text);
    return QRV_OK;
  });
}

QRVCM_EXPORT int32_t QrvSetModemConfig(int32_t auto_find, const char16_t* device_name,
                                       const char16_t* modem_type, int32_t, uint32_t baud_rate,
                                       const char16_t* dial_number, const char16_t* nai,
                                       const char16_t* nai_password) {
  return Guarded(QRV_ERR_ARGUMENT, [&] {
    CDataConnection& connection = DataConnection();
    CModemChannel& channel = ModemChannel();
    CPortCandidates& candidates = PortCandidates();
    // The port candidates for the current model code are tried before any argument is looked at. A
    // port found is stored as "CmdChannel" even when the call later fails with QRV_ERR_ARGUMENT.
    candidates.Fill(CurrentModelCode());
    if (candidates.TryCandidates(channel)) {
      WriteText(kLM, kDevicePriorityKey, "CmdChannel", channel.m_strPortName.Get());
    }
    // Any non-zero auto_find stores 1 and the fixed defaults, and every other argument is ignored.
    if (auto_find != 0) {
      connection.m_nAutoFind = 1;
      channel.m_dwBaudRate = kDefaultBaudRate;
      connection.m_strModemType.Set(u"modem");
      connection.m_strDialNumber.Set(u"1501");
    } else {
      // Taken in this order; the first missing one ends the call, keeping what came before.
      connection.m_nAutoFind = 0;
      // An early return also skips the registry writes at the end. "AutoFind", the baud rate and
      // the device name then stay as stored before, while "NAI" may already have been written.
      if (device_name == nullptr) return QRV_ERR_ARGUMENT;
      channel.m_strDeviceName.Set(CallerText(device_name));
      if (modem_type == nullptr) return QRV_ERR_ARGUMENT;
      connection.m_strModemType.Set(CallerText(modem_type));
      if (baud_rate == 0) return QRV_ERR_ARGUMENT;
      channel.m_dwBaudRate = baud_rate;
      if (dial_number == nullptr) return QRV_ERR_ARGUMENT;
      connection.m_strDialNumber.Set(CallerText(dial_number));
      if (nai == nullptr) return QRV_ERR_ARGUMENT;
      connection.m_strNai.Set(CallerText(nai));
      WriteText(kLM, kQrvcmKey, "NAI", connection.m_strNai.Get());
      if (nai_password == nullptr) return QRV_ERR_ARGUMENT;
      connection.m_strNaiPassword.Set(CallerText(nai_password));
      WriteText(kLM, kQrvcmKey, "NAIPWD", connection.m_strNaiPassword.Get());
    }
    // This point is reached only with auto_find set or with every argument accepted. "Modem_Crm"
    // is written as 1 each time.
    WriteNumber(kLM, kQrvcmKey, "AutoFind", static_cast<uint32_t>(connection.m_nAutoFind.load()));
    WriteNumber(kLM, kQrvcmKey, "Modem_BaudRate", channel.m_dwBaudRate);
    WriteNumber(kLM, kQrvcmKey, "Modem_Crm", 1);
    WriteText(kLM, kQrvcmKey, "Modem_DeviceName", channel.m_strDeviceName.Get());
    WriteText(kLM, kQrvcmKey, "Modem_PortName", channel.m_strPortName.Get());
    return QRV_OK;
  });
}

// Any non-zero proxy, 7 as well as 1, stores 1, and an empty or null host or port falls back to
// the portal gateway or port 7060. With proxy 0, the caller's host and port are ignored.
QRVCM_EXPORT int32_t QrvSetProxyInfo(int32_t proxy, const char16_t* host, const char16_t* port) {
  return Guarded(QRV_OK, [&] {
    CDataConnection& connection = DataConnection();
    if (proxy != 0) {
      std::u16string_view host_text = CallerText(host);
      std::u16string_view port_text = CallerText(port);
      connection.m_nProxy = 1;
      connection.m_strProxyHost.Set(host_text.empty() ? kPortalGatewayHost : host_text);
      connection.m_strProxyPort.Set(port_text.empty() ? u"7060" : port_text);
    } else {
      connection.m_nProxy = 0;
      connection.m_strProxyHost.Set(kDefaultGatewayHost);
      connection.m_strProxyPort.Set(u"1159");
    }
    return QRV_OK;
  });
}

}  // extern "C"
