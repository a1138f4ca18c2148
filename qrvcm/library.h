// The library's life: its three instances, made in order when the library is loaded (on the
// loading thread, which then owns the hidden window), the attach steps, and their destruction in
// the reverse order at unload. module_entry.cpp runs these when the library is loaded or
// unloaded; tests run them themselves on a handset of their choosing.
#pragma once

#include "qrvcm/data_connection.h"
#include "qrvcm/modem_channel.h"
#include "qrvcm/port_candidates.h"

namespace qrvcm {

// Makes CModemChannel, CDataConnection, CPortCandidates, in this order.
void ConstructLibrary();

// The attach steps: the module handle, "AutoFind", the command channel or the configured modem,
// and the model code. Always succeeds.
void AttachLibrary(void* module);

// Destroys the instances in the reverse order of construction.
void DestroyLibrary();

// The instances. REQUIRES: the library is constructed.
CModemChannel& ModemChannel();
CDataConnection& DataConnection();
CPortCandidates& PortCandidates();

// The module handle stored at attach.
void* ModuleHandle();

}  // namespace qrvcm
