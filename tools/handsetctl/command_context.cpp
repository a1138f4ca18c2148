/*
 * Gives every command one error path: Fail prints "handsetctl: <message>" to standard error and
 * records the exit code, and UseHandset settles the handset folder, checks it is a directory and
 * loads its device profile, reporting each failure through Fail with kExitHandset.
 */
#include "tools/handsetctl/command_context.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/handset_root.h"

namespace handsetctl {

void Fail(CommandContext& context, int exit_code, const std::string& message) {
  std::fprintf(stderr, "handsetctl: %s\n", message.c_str());
  context.exit_code = exit_code;
}

bool UseHandset(CommandContext& context, const platform::DeviceProfile** profile) {
  // --handset wins; otherwise the platform takes HANDSET_ROOT.
  if (!context.handset.empty()) platform::SetHandsetRoot(context.handset);
  const std::string dir = platform::HandsetRoot();
  if (dir.empty()) {
    Fail(context, kExitHandset, "no handset: name its folder with --handset DIR or HANDSET_ROOT");
    return false;
  }
  struct stat st;
  // stat follows symbolic links, so a link to a folder passes, while a missing path or a plain
  // file fails here.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Fail(context, kExitHandset, dir + ": no such handset folder");
    return false;
  }
  const platform::DeviceProfile* loaded = nullptr;
  std::string error;
  if (!platform::CurrentDevice(&loaded, &error)) {
    Fail(context, kExitHandset, error);
    return false;
  }
  if (profile != nullptr) *profile = loaded;
  return true;
}

}  // namespace handsetctl
