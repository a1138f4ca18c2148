#include "qrvcm/modem_channel.h"

#include "qrvcm/model_code.h"

namespace qrvcm {

CModemChannel::CModemChannel() = default;

CModemChannel::~CModemChannel() { ClosePort(); }

bool CModemChannel::LearnSubscriberNumber(char16_t*, const char16_t*) { return false; }
bool CModemChannel::LearnLocation(QrvLocation*) { return false; }
bool CModemChannel::LearnSignalLevel(uint32_t*) { return false; }
bool CModemChannel::LearnNetworkTime(QrvSystemTime*) { return false; }
bool CModemChannel::WipiRequest() { return false; }
bool CModemChannel::SearchPort(const char16_t*) { return false; }

void CModemChannel::ClosePort() {
  if (UsesTelephony(CurrentModelCode())) return;
  // The serial port (platform/) is opened by the exchanges; until they exist nothing opens it.
  m_hPort.store(-1);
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
