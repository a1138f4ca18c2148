#include "tools/handsetctl/command_context.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/handset_root.h"

namespace handsetctl {

void Fail(CommandContext& context, int exit_code, const std::string& message) {
  std::fprintf(stderr, "handsetctl: %s\n", message.c_str());
  context.exit_code = exit_code;
}

bool UseHandset(CommandContext& context, const platform::DeviceProfile** profile) {
  std::string dir = context.handset;
  if (dir.empty()) {
    const char* env = std::getenv("HANDSET_ROOT");
    if (env != nullptr) dir = env;
  }
  if (dir.empty()) {
    Fail(context, kExitHandset, "no handset: name its folder with --handset DIR or HANDSET_ROOT");
    return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Fail(context, kExitHandset, dir + ": no such handset folder");
    return false;
  }
  platform::SetHandsetRoot(dir);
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
