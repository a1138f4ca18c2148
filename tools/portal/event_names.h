// What the portal application prints for the portal library's notifications and results. The
// client of the portal library sees one code space: the carrier library's events, passed on
// unchanged, and the portal library's own.
#pragma once

#include <cstdint>
#include <string>

namespace portal {

// "10 RUNO_EVT_AUTHORIZED 0", "9 RUNO_EVT_AUTH_FAILED -7 (RUNOCM_ERROR_CONNECTING)",
// "100 QRV_EVT_STATUS 0x10 (connected)".
std::string DescribeEvent(uintptr_t code, intptr_t detail);

// "0 ok", "-8 already online with the same portal ID".
std::string DescribeResult(int32_t result);

// "ST_AUTHORIZED".
const char* StateName(int32_t state);

// How an event ends `connect`: 0 done (authorised, or connected when not authorising), 1 failed,
// -1 not yet.
int ConnectOutcome(uintptr_t code, bool authorising);

}  // namespace portal
