// The calls into the handset's telephony library (liborblib.so), with what the library relies
// on from each. Synchronous, on the caller's thread. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrvcm {

// True when the telephony library reports no service (its own result is not used).
bool TelephonyReportsNoService();

// The network status byte as a signed value; 2: another application holds a data call.
int8_t TelephonyNetworkStatus();

// The profile text of model codes 13 to 16 as 8-bit text; false when there is none.
bool TelephonyProfileText(std::string* text);

// Fills the 80-byte WIPI request record; false on failure.
inline constexpr size_t kWipiRecordBytes = 80;
// Its three texts, each a length byte followed by a field of fixed size.
inline constexpr size_t kWipiMinLengthAt = 0;
inline constexpr size_t kWipiMinField = 26;
inline constexpr size_t kWipiSignalLengthAt = 27;
inline constexpr size_t kWipiSignalField = 30;
inline constexpr size_t kWipiTimeLengthAt = 58;
inline constexpr size_t kWipiTimeField = 21;
bool TelephonyWipiRecord(std::array<uint8_t, kWipiRecordBytes>* record);

// One of the record's texts: the bytes after the length byte at `length_at`, as many as it says
// but never beyond `field` bytes, up to the first NUL byte.
std::string_view WipiRecordText(const std::array<uint8_t, kWipiRecordBytes>& record,
                                size_t length_at, size_t field);

}  // namespace qrvcm
