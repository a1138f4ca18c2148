// The handset model code, 0 to 16, derived from the platform's OEM information text. It chooses
// the port candidates, the identity row and header rules, the network to dial and whether the
// modem or the telephony library is asked. 6 until the first detection. Any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace qrvcm {

inline constexpr int32_t kModelCodeBeforeDetection = 6;

int32_t CurrentModelCode();
void SetModelCode(int32_t code);

// The model code for an OEM information text. Sub-models of "LUMENWAVE" are told by the text's
// first 7 and first 10 characters (fewer when the text is shorter).
int32_t ModelCodeFor(std::u16string_view oem_text);

// Reads the OEM information text and stores its model code. Always succeeds.
void DetectModelCode();

// Model codes 12 to 16 learn from the telephony library rather than the modem.
inline bool UsesTelephony(int32_t code) { return code >= 12 && code <= 16; }

}  // namespace qrvcm
