#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/pcsync/upload_commands.h"

namespace pcsync {

void AddCommitInstallCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* commit = app.add_subcommand(
      "commit-install", "Check the handset's install list and hand it over (0x1015)");
  commit->callback([&options] {
    SyncClient client;
    if (int code = OpenSession(options, &client); code != kExitOk) throw CLI::RuntimeError(code);
    std::optional<Reply> reply = client.Call(kCommitInstallCommand);
    if (!reply) throw CLI::RuntimeError(CloseSession(options, &client, ReportClientError(client)));
    if (options.json) {
      std::printf("{\"ok\": %s, \"status\": %d}\n", reply->ok() ? "true" : "false", reply->status);
    } else if (reply->ok()) {
      std::printf("install list committed\n");
    } else {
      std::fprintf(stderr,
                   "error: the install list is missing, empty or names a .mob file on a "
                   "malformed line (status %d)\n",
                   reply->status);
    }
    int code = CloseSession(options, &client, reply->ok() ? kExitOk : kExitFailureStatus);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
