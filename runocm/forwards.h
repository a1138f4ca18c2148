// How the forwards narrow QRVCM's results to this library's codes. Pure; any thread.
#pragma once

#include <cstdint>

#include "qrvcm/include/qrvcm.h"
#include "runocm/result_codes.h"

namespace runocm {

// RUNOIsOnline, RUNOGetStatistics: -10 stays, everything else is success.
constexpr int32_t NarrowOffline(int32_t result) { return result == QRV_ERR_OFFLINE ? kOffline : 0; }

// RUNOGetAntenaLevel: 0 and -3 stay, anything else failed.
constexpr int32_t NarrowAntennaLevel(int32_t result) {
  return result == QRV_OK || result == QRV_ERR_NO_VALUE ? result : kQueryFailed;
}

// RUNOGetBatteryLevel: anything but 0 failed.
constexpr int32_t NarrowBatteryLevel(int32_t result) { return result == QRV_OK ? 0 : kQueryFailed; }

// RUNOSetModemConfig, RUNOSetModemConfig2: -1 stays, everything else is success.
constexpr int32_t NarrowModemConfig(int32_t result) {
  return result == QRV_ERR_ARGUMENT ? kArgument : 0;
}

// RUNOCheckNoSVC, RUNOIsPhoneActive: QRVCM's 0 ("yes") becomes the truth value 1.
constexpr int32_t TruthOf(int32_t result) { return result == QRV_OK ? 1 : 0; }

}  // namespace runocm
