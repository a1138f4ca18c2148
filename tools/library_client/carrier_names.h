// Names of what the carrier library reports, for the programs that print its events: the portal
// library passes the same events on unchanged, so both terminal programs use these.
#pragma once

#include <cstdint>

namespace library_client {

// "QRV_EVT_DIALING" for a carrier library event code; nullptr for any other code.
const char* CarrierEventName(uintptr_t code);

// The connection manager's name of a status it sends ("connected", "link failed", ...).
const char* NetworkStatusName(intptr_t status);

}  // namespace library_client
