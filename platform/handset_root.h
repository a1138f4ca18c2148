// Where this process's handset lives. A process finds its handset through HANDSET_ROOT; the
// folder holds device.ini, registry.reg, fs/ (the handset's "\") and run/ (live state).
// Everything a handset process writes stays inside that folder.
#pragma once

#include <string>

#include "platform/device_profile.h"

namespace platform {

// The handset folder from HANDSET_ROOT, without a trailing slash; empty when unset. A copy: a
// thread of the platform (the connection manager's) may ask while a test switches handsets.
std::string HandsetRoot();

// Overrides HANDSET_ROOT for this process (tools that take --handset, tests). Call before any
// other platform service is used; later calls are for tests that switch handsets between cases.
void SetHandsetRoot(const std::string& root);

std::string FsDir();         // HandsetRoot() + "/fs"
std::string RunDir();        // HandsetRoot() + "/run", created on demand by RunDirCreated()
std::string RegistryFile();  // HandsetRoot() + "/registry.reg"
bool EnsureRunDir();

// The profile of this process's handset, loaded on first use. When the handset is missing or
// its device.ini is malformed, returns false with a message naming the file and the problem
// (and *profile holds the defaults).
bool CurrentDevice(const DeviceProfile** profile, std::string* error);

// The profile, or the defaults when it cannot be read (the error went to the debug output).
const DeviceProfile& Device();

// Forgets the loaded profile so that the next call reads device.ini again (tests).
void ReloadDevice();

}  // namespace platform
