/*
 * Makes the handset libraries use the handset that --handset names: they read HANDSET_ROOT while
 * the program loads, so a differing option is put into the environment and the program runs itself
 * again through /proc/self/exe. Otherwise the libraries' root must be non-empty and an existing
 * path.
 */
#include "tools/library_client/handset_choice.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/handset_root.h"

namespace library_client {

bool UseChosenHandset(const char* program, const std::string& handset_option, char** argv) {
  const char* env = std::getenv("HANDSET_ROOT");
  if (!handset_option.empty() && (env == nullptr || handset_option != env)) {
    setenv("HANDSET_ROOT", handset_option.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "%s: cannot start itself again: ", program);
    std::perror(nullptr);
    return false;
  }
  const std::string root = platform::HandsetRoot();
  if (root.empty() || access(root.c_str(), F_OK) != 0) {
    std::fprintf(stderr, "%s: no handset: name its folder with --handset DIR or HANDSET_ROOT\n",
                 program);
    return false;
  }
  return true;
}

}  // namespace library_client
