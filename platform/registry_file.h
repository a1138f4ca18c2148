// Locked access to one handset's registry.reg, shared by the registry calls and the change
// watcher. Every access holds a mutex of this process and an advisory flock on run/registry.lock
// (shared to read, exclusive to change). A change is written to a temporary file beside
// registry.reg, flushed and renamed over it, so a reader in any process sees the old or the new
// file, never a mix; temporary files left by a killed writer are removed by the next writer.
// Platform-internal; any thread.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>

#include "platform/registry_text.h"
#include "platform/result.h"

namespace platform {

// Reads and parses the registry of the handset folder `handset_root`. A missing registry.reg
// answers kNotFound (with an empty document). Lines the parser could not understand are kept in
// the document and reported once on the debug output; `problem`, when given, receives the first
// ("line 7: ...", empty when there is none).
Result LoadRegistryFile(const std::string& handset_root, RegistryDocument* doc,
                        std::string* problem = nullptr);

// Runs `change` on the current document under the exclusive lock; when it answers true the new
// document replaces the file. A missing registry.reg starts as an empty document.
Result UpdateRegistryFile(const std::string& handset_root,
                          const std::function<bool(RegistryDocument&)>& change);

// What identifies one version of registry.reg on disk, for watchers that poll it.
struct RegistryFileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const RegistryFileStamp& o) const;
};
RegistryFileStamp StampRegistryFile(const std::string& handset_root);

}  // namespace platform
