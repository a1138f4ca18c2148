// The portal library's life: its one CAuthorize instance, made when the library is loaded (on
// the loading thread, which then owns the hidden window) and destroyed at unload.
// module_entry.cpp runs these when the library is loaded or unloaded; tests run them themselves
// on a handset of their choosing.
#pragma once

#include "runocm/authorize.h"

namespace runocm {

// Makes the CAuthorize instance (which resets itself).
void ConstructLibrary();

// Destroys it.
void DestroyLibrary();

// The instance. REQUIRES: the library is constructed.
CAuthorize& Authorize();

}  // namespace runocm
