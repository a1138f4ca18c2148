// The calls into the handset's telephony library (liborblib.so), with what the library relies
// on from each. Synchronous, on the caller's thread. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qrvcm {

// True when the telephony library reports no service (its own result is not used).
bool TelephonyReportsNoService();

// The network status byte as a signed value; 2: another application holds a data call.
int8_t TelephonyNetworkStatus();

// The profile text of model codes 13 to 16 as 8-bit text; false when there is none.
bool TelephonyProfileText(std::string* text);

// Fills the 80-byte WIPI request record; false on failure.
inline constexpr size_t kWipiRecordBytes = 80;
bool TelephonyWipiRecord(std::array<uint8_t, kWipiRecordBytes>* record);

}  // namespace qrvcm
