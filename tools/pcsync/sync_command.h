// `pcsync sync LOCAL-DIR` (cmd_sync.cpp) and `pcsync help [COMMAND]` (cmd_help.cpp), with the
// manual page that `help sync` prints.
#pragma once

#include "tools/pcsync/common_options.h"

namespace CLI {
class App;
}

namespace pcsync {

void AddSyncCommand(CLI::App& app, CommonOptions& options);
void AddHelpCommand(CLI::App& app, CommonOptions& options);

// The manual page of `pcsync sync`, man-style, ending with a line feed.
const char* SyncManual();

}  // namespace pcsync
