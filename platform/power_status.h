// The handset's power status: the battery flag and the battery life percentage, as the handset's
// battery driver last reported them. The emulated handset keeps them in HANDSET_ROOT/power.ini
// (written by `handsetctl power`), read afresh on every call so a change shows at once in every
// running process. A handset that never set them has a full battery on its own power.
//
//   [power]
//   battery_flag = 1     ; 1 high, 2 low, 4 critical, 8 charging (a bit, with the others), 128 no
//                        ; battery, 255 unknown
//   life_percent = 100   ; 0 to 100, or 255 unknown
//
// Any thread of any process of the handset.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace platform {

inline constexpr uint8_t kBatteryFlagHigh = 0x01;
inline constexpr uint8_t kBatteryFlagLow = 0x02;
inline constexpr uint8_t kBatteryFlagCritical = 0x04;
inline constexpr uint8_t kBatteryFlagCharging = 0x08;
inline constexpr uint8_t kBatteryFlagNoBattery = 0x80;
inline constexpr uint8_t kBatteryUnknown = 0xFF;

struct PowerStatus {
  uint8_t battery_flag = kBatteryFlagHigh;
  uint8_t life_percent = 100;
};

// The status as last set. kNotFound without a handset (HANDSET_ROOT unset); kInvalid when
// power.ini is malformed (*error, optional, names the file and the key).
Result ReadPowerStatus(PowerStatus* status, std::string* error = nullptr);

// Replaces the status (the file is written beside and renamed over, so readers never see half).
Result WritePowerStatus(const PowerStatus& status);

// The file's path: HANDSET_ROOT/power.ini.
std::string PowerStatusFile();

}  // namespace platform
