// What qrvctl prints for the library's events, states and results.
#pragma once

#include <cstdint>
#include <string>

namespace qrvctl {

// "15 QRV_EVT_DIALING 0"; the detail of 100 is the network's status with its name.
std::string DescribeEvent(uintptr_t code, intptr_t detail);

// "0 QRV_OK", "-7 QRV_ERR_BUSY".
std::string DescribeResult(int32_t result);

const char* StateName(int32_t state);

// How an event ends `connect`: 0 connected, 1 failed, -1 not yet.
int ConnectOutcome(uintptr_t code, intptr_t detail);

}  // namespace qrvctl
