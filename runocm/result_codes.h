// The library's result codes (the C header names only the two that are also event details).
#pragma once

#include <cstdint>

namespace runocm {

inline constexpr int32_t kArgument = -1;       // bad arguments; QrvSetModemConfig refused
inline constexpr int32_t kModemFailed = -2;    // QRVCM's modem exchange failed, passed back
inline constexpr int32_t kNoValue = -3;        // QRVCM had no value, passed back
inline constexpr int32_t kAlreadyOnline = -8;  // online with the same ID, not forced
inline constexpr int32_t kOffline = -10;       // not online, or QrvDisconnect failed
inline constexpr int32_t kQueryFailed = -12;   // a query failed

}  // namespace runocm
