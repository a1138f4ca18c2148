#include "platform/loadable_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/debug.h"
#include "platform/errno_result.h"
#include "platform/handset_path.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// The loader is given "/proc/self/fd/N" for a descriptor opened inside fs/, so it maps exactly
// the file that the jail resolved. The loader also knows a library by the name it was given: one
// descriptor is therefore kept per file for as long as the file is mapped, so the same file always
// gets the same name and a name never comes back naming another file.
struct KeptFile {
  UniqueFd fd;
  int loads = 0;
};

std::mutex g_modules_mutex;
std::map<FileId, KeptFile>& KeptFiles() {
  static auto* files = new std::map<FileId, KeptFile>;  // outlives every static destructor
  return *files;
}

std::string LoaderName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

Result OpenInsideFs(std::u16string_view path, UniqueFd* fd, FileId* id) {
  ResolvedPath resolved;
  Result r = ResolvePath(path, &resolved);
  if (!Ok(r)) return r;
  switch (resolved.kind) {
    case EntryKind::kFile:
      break;
    case EntryKind::kFolder:
      return resolved.is_root ? Result::kAccessDenied : Result::kIsDirectory;
    case EntryKind::kOther:
      return Result::kAccessDenied;
    default:
      return Result::kNotFound;
  }
  fd->Reset(openat(resolved.parent.get(), resolved.name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd->valid()) return errno == ELOOP ? Result::kNotFound : ResultFromErrno(errno);
  struct stat st;
  if (fstat(fd->get(), &st) != 0) return ResultFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return Result::kAccessDenied;
  *id = {st.st_dev, st.st_ino};
  return Result::kOk;
}

// Drops the kept descriptor once the loader no longer holds the file under its name.
void ForgetIfUnmapped(std::map<FileId, KeptFile>::iterator it) {
  if (it->second.loads > 0) return;
  void* still = dlopen(LoaderName(it->second.fd.get()).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (still != nullptr) {
    dlclose(still);
    return;
  }
  KeptFiles().erase(it);
}

}  // namespace
}  // namespace platform

struct HandsetModule {
  void* handle = nullptr;
  platform::FileId id;
};

namespace platform {

Result LoadHandsetModule(std::u16string_view path, HandsetModule** module) {
  *module = nullptr;
  UniqueFd fd;
  FileId id;
  Result r = OpenInsideFs(path, &fd, &id);
  if (!Ok(r)) return r;

  std::lock_guard<std::mutex> lock(g_modules_mutex);
  auto [it, added] = KeptFiles().try_emplace(id);
  if (added) it->second.fd = std::move(fd);
  const std::string name = LoaderName(it->second.fd.get());
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    DebugPrint("module %s: %s", name.c_str(), why != nullptr ? why : "cannot be loaded");
    ForgetIfUnmapped(it);
    return Result::kInvalid;
  }
  auto* loaded = new (std::nothrow) HandsetModule{handle, id};
  if (loaded == nullptr) {
    dlclose(handle);
    ForgetIfUnmapped(it);
    return Result::kNoMemory;
  }
  ++it->second.loads;
  *module = loaded;
  return Result::kOk;
}

Result FindModuleEntry(HandsetModule* module, const char* name, void** entry) {
  *entry = nullptr;
  if (module == nullptr || name == nullptr) return Result::kInvalid;
  dlerror();
  void* address = dlsym(module->handle, name);
  if (address == nullptr) return Result::kNotFound;
  *entry = address;
  return Result::kOk;
}

void UnloadHandsetModule(HandsetModule* module) {
  if (module == nullptr) return;
  std::lock_guard<std::mutex> lock(g_modules_mutex);
  dlclose(module->handle);
  auto it = KeptFiles().find(module->id);
  if (it != KeptFiles().end()) {
    --it->second.loads;
    ForgetIfUnmapped(it);
  }
  delete module;
}

}  // namespace platform
