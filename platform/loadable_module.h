// Libraries of the handset loaded by handset path ("\windows\wlanctl.dll"): the file is found
// with the handset's path rules (case ignored, nothing outside fs/: no "..", no symbolic link),
// opened there, and that very file is what the host's loader maps, so a file swapped in after the
// check is never run. Loading the same file twice in one process gives one instance, as on the
// handset; each load needs its own unload. Any thread; a library's initialiser must not load or
// unload modules itself.
#pragma once

#include <string_view>

#include "platform/result.h"

// Opaque so that a C header can name it.
struct HandsetModule;

namespace platform {

// Loads the library at the handset path `path`. kNotFound: no such file (or a symbolic link, or a
// folder on the way missing); kAccessDenied: a path that would leave fs/; kIsDirectory: a folder;
// kInvalid: not a loadable library for this host (the loader's reason goes to the debug output).
Result LoadHandsetModule(std::u16string_view path, HandsetModule** module);

// The address of the exported entry point `name`; kNotFound when the library has none.
Result FindModuleEntry(HandsetModule* module, const char* name, void** entry);

// Releases one load. The library leaves the process when its last load is released. A null
// module is ignored.
void UnloadHandsetModule(HandsetModule* module);

}  // namespace platform
