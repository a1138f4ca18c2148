// CModemChannel: the serial command channel to the handset's modem and what it has learned (the
// subscriber number, the location, the signal and time texts of the telephony library). One
// instance, made at load and destroyed at unload. Integer fields are atomics and texts are
// TextFields, so any thread may read and write them; the port itself is used by one exchange at
// a time (two exchanges at once would interleave on the line).
#pragma once

#include <atomic>
#include <cstdint>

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

  // The exchanges. Each answers whether it succeeded; the exports turn failures into their
  // codes. Until the modem and the WIPI request are reached they all fail, as on a handset
  // without a modem.
  bool LearnSubscriberNumber(char16_t* number, const char16_t* port_name);
  bool LearnLocation(QrvLocation* location);
  bool LearnSignalLevel(uint32_t* level);
  bool LearnNetworkTime(QrvSystemTime* time);
  bool WipiRequest();

  // Runs the port search for one candidate name: sets m_strPortName (and maybe the device name)
  // on success.
  bool SearchPort(const char16_t* candidate);

  // Closes the port unless the model code is 12 to 16, whose closing does nothing.
  void ClosePort();

  // The clean-up after the connection went down: device name, port name, location, signal and
  // time texts cleared, the port closed (as ClosePort).
  void Reset();

  QrvLocation Location() const;
  void SetLocation(const QrvLocation& location);
  void ClearLocation() { SetLocation(QrvLocation{}); }

  std::atomic<int> m_hPort{-1};  // open serial port, -1 when closed
  std::atomic<uint32_t> m_dwBaudRate{kDefaultBaudRate};
  WideText m_strDeviceName;
  WideText m_strPortName;
  WideText m_strCmdChannel;
  WideText m_strMin;
  NarrowText m_szSignal;
  NarrowText m_szTime;

 private:
  std::atomic<uint32_t> m_dwSid{0}, m_dwNid{0}, m_dwRegZone{0}, m_dwBaseId{0}, m_dwPilotPn{0};
};

}  // namespace qrvcm
