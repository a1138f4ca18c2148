// CModemChannel: the serial command channel to the handset's modem and what it has learned (the
// subscriber number, the location, the signal and time texts of the telephony library). One
// instance, made at load and destroyed at unload.
//
// An exchange opens the port when none is open (115200 8N1, raw, reads that return at once),
// drops what an earlier answer left on the line, writes its command, waits 250 ms, reads once
// (at most 1023 bytes) and looks for "\r\nOK\r\n" and its tag (at_reply.h). The location
// exchange leaves the port open; the subscriber-number, level and time exchanges close it, except
// on model codes 12 to 16, whose closing does nothing and which learn those three from the
// telephony library's WIPI record instead.
//
// Integer fields are atomics and texts are TextFields, so any thread may read and write them.
// The port belongs to one exchange at a time: a second exchange on another thread waits for the
// first to end rather than interleaving its bytes on the line.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "qrvcm/at_reply.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/text_field.h"

namespace qrvcm {

inline constexpr uint32_t kDefaultBaudRate = 115200;

class CModemChannel {
 public:
  CModemChannel();
  virtual ~CModemChannel();
  CModemChannel(const CModemChannel&) = delete;
  CModemChannel& operator=(const CModemChannel&) = delete;

  // The subscriber number. Model codes 0 to 11: from the modem on the command channel (or on
  // `port_name` when given and no port is open); `number` (256 units) gets the whole number, the
  // channel's MIN its first 11 digits. Model codes 12 to 16: from the WIPI record (asked twice,
  // 500 ms apart, if need be); `number` is not written. Either way "DeviceMinNo" is written.
  bool LearnSubscriberNumber(char16_t* number, const char16_t* port_name);

  // The location, from the modem on every model code: on m_strPortName, or on the command
  // channel when no port name is known. Fields reach *location as they are read, also when a
  // later one fails. On success the channel keeps it and "dwSID" ... "dwPilotPn" are written.
  bool LearnLocation(QrvLocation* location);

  // The signal level: mapped to 0..7 from the modem's dBm (model codes 0 to 11), or the WIPI
  // signal text's second field as it is (12 to 16).
  bool LearnSignalLevel(uint32_t* level);

  // The network time; a reply or text without a comma after its tag succeeds with *time untouched.
  bool LearnNetworkTime(QrvSystemTime* time);

  // Asks the telephony library for its WIPI record and keeps its signal text, its time text (on
  // model code 15 the handset's local clock instead) and its MIN.
  bool WipiRequest();

  // Runs the port search for one candidate name: sets m_strPortName (and maybe the device name)
  // on success.
  bool SearchPort(const char16_t* candidate);

  // Closes the port unless the model code is 12 to 16, whose closing does nothing.
  void ClosePort();

  // The clean-up after the connection went down: device name, port name, location, signal and
  // time texts cleared, the port closed (as ClosePort).
  void Reset();

  // Whether a port is open (tests).
  bool PortOpen() const;

  QrvLocation Location() const;
  void SetLocation(const QrvLocation& location);
  void ClearLocation() { SetLocation(QrvLocation{}); }

  std::atomic<uint32_t> m_dwBaudRate{kDefaultBaudRate};
  WideText m_strDeviceName;
  WideText m_strPortName;
  WideText m_strCmdChannel;
  WideText m_strMin;
  NarrowText m_szSignal;
  NarrowText m_szTime;

 private:
  enum class Outcome { kNoLine, kNoMatch, kMatch };

  // One exchange on `port_name` (used only when no port is open). kNoLine: the port could not
  // be opened, written or read (and is closed); otherwise *reply is what was read and *value_at
  // where the value starts. REQUIRES: m_portMutex held.
  Outcome Exchange(const AtCommand& at, std::u16string_view port_name, std::string* reply,
                   size_t* value_at);
  void ClosePortLocked();

  // Asks once more after 500 ms when the first request fails.
  bool WipiRequestWithRetry();
  void StoreMinNumber();

  mutable std::mutex m_portMutex;  // held for a whole exchange
  platform::SerialPort m_port;
  std::atomic<uint32_t> m_dwSid{0}, m_dwNid{0}, m_dwRegZone{0}, m_dwBaseId{0}, m_dwPilotPn{0};
};

}  // namespace qrvcm
