/*
 * Wraps the telephony library's four entry points, each clearing its buffer before the call. A
 * call that writes nothing therefore yields no service false, status 0 or an empty profile text.
 * WipiRecordText reads length-prefixed texts out of the record.
 */
#include "qrvcm/telephony.h"

#include <algorithm>
#include <cstring>

#include "handset/orblib/include/orblib.h"

namespace qrvcm {

bool TelephonyReportsNoService() {
  uint32_t flag = 0;
  OrbCheckNoSVC(&flag);
  return flag != 0;
}

int8_t TelephonyNetworkStatus() {
  uint8_t status[ORB_NET_STATUS_BYTES] = {};
  OrbDOMESTICGetNetStatus(status);
  return static_cast<int8_t>(status[0]);
}

bool TelephonyProfileText(std::string* text) {
  char buffer[ORB_PROFILE_URI_BYTES] = {};
  if (OrbDOMESTICGetPROFILEURI(buffer) != 0) return false;
  // The text ends in a NUL byte; never read past the buffer should it not.
  text->assign(buffer, strnlen(buffer, sizeof buffer));
  return true;
}

bool TelephonyWipiRecord(std::array<uint8_t, kWipiRecordBytes>* record) {
  // These tie the record size and field offsets to the library's own header, so a mismatch stops
  // the build.
  static_assert(kWipiRecordBytes == ORB_WIPI_RECORD_BYTES);
  static_assert(kWipiMinLengthAt == ORB_WIPI_MIN_LENGTH && kWipiMinField == ORB_WIPI_MIN_FIELD);
  static_assert(kWipiSignalLengthAt == ORB_WIPI_SIGNAL_LENGTH &&
                kWipiSignalField == ORB_WIPI_SIGNAL_FIELD);
  static_assert(kWipiTimeLengthAt == ORB_WIPI_TIME_LENGTH && kWipiTimeField == ORB_WIPI_TIME_FIELD);
  record->fill(0);
  return OrbDOMESTICGetWIPIRequest(record->data()) == 0;
}

std::string_view WipiRecordText(const std::array<uint8_t, kWipiRecordBytes>& record,
                                size_t length_at, size_t field) {
  if (length_at >= record.size()) return {};
  // A length byte at length_at is followed by the text, capped by the field width and the bytes
  // left. A length byte of 20 in a field of 8 gives at most 8 characters, cut further at the first
  // NUL.
  const size_t room = record.size() - length_at - 1;
  const size_t length = std::min<size_t>({record[length_at], field, room});
  std::string_view text(reinterpret_cast<const char*>(record.data() + length_at + 1), length);
  return text.substr(0, text.find('\0'));
}

}  // namespace qrvcm
