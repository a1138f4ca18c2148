/*
 * Keeps the handset root and the loaded device profile, shared between threads. One mutex guards
 * all of the state. The root is read from HANDSET_ROOT on first use unless SetHandsetRoot set it
 * first. The profile is loaded at most once until SetHandsetRoot or ReloadDevice clears g_loaded.
 */
#include "platform/handset_root.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "platform/debug.h"

namespace platform {
namespace {

std::mutex g_mutex;
bool g_root_set = false;
std::string g_root;
bool g_loaded = false;
bool g_load_ok = false;
DeviceProfile g_profile;
std::string g_error;

// Keeps a lone "/" as it is. "x//" becomes "x".
std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string HandsetRoot() {
  std::lock_guard lock(g_mutex);
  if (!g_root_set) {
    const char* env = std::getenv("HANDSET_ROOT");
    g_root = env != nullptr ? StripSlash(env) : std::string();
    g_root_set = true;
  }
  return g_root;
}

void SetHandsetRoot(const std::string& root) {
  std::lock_guard lock(g_mutex);
  g_root = StripSlash(root);
  g_root_set = true;
  g_loaded = false;
}

std::string FsDir() { return HandsetRoot() + "/fs"; }
std::string RunDir() { return HandsetRoot() + "/run"; }
std::string RegistryFile() { return HandsetRoot() + "/registry.reg"; }

bool EnsureRunDir() {
  std::string dir = RunDir();
  // An existing run folder counts as success.
  return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

bool CurrentDevice(const DeviceProfile** profile, std::string* error) {
  // The root is read before taking the lock because HandsetRoot locks the same non-recursive
  // mutex.
  const std::string root = HandsetRoot();
  std::lock_guard lock(g_mutex);
  if (!g_loaded) {
    if (root.empty()) {
      g_profile = DeviceProfile{};
      g_error = "HANDSET_ROOT is not set: name the handset folder";
      g_load_ok = false;
    } else {
      g_load_ok = LoadDeviceProfile(root, &g_profile, &g_error);
    }
    g_loaded = true;
  }
  *profile = &g_profile;
  if (!g_load_ok && error != nullptr) *error = g_error;
  return g_load_ok;
}

const DeviceProfile& Device() {
  const DeviceProfile* p = nullptr;
  std::string error;
  if (!CurrentDevice(&p, &error)) DebugPrint("handset profile: %s", error.c_str());
  // Even when loading fails, *p points at g_profile, so the caller gets the defaults.
  return *p;
}

void ReloadDevice() {
  std::lock_guard lock(g_mutex);
  g_loaded = false;
}

}  // namespace platform
