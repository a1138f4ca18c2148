// The registry fallbacks of the device queries: what the carrier library last saved in the shared
// key. Any thread.
#pragma once

#include <string>

#include "qrvcm/include/qrvcm.h"

namespace runocm {

// Unless all five fields are non-zero, replaces each field whose value is saved ("dwBaseID",
// "dwNID", "dwPilotPn", "dwRegZone", "dwSID", read in this order), zero or not; a field without a
// saved value stays.
void CompleteLocation(QrvLocation* location);

// The subscriber number saved as Base64 in "DeviceMinNo"; empty when missing.
std::u16string SavedMinNo();

}  // namespace runocm
