#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/pcsync/common_options.h"

namespace pcsync {

void AddPingCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* ping = app.add_subcommand("ping", "Check that the handset answers (command 0x101)");
  ping->callback([&options] {
    SyncClient client;
    if (int code = OpenSession(options, &client, SessionUse::kBare); code != kExitOk)
      throw CLI::RuntimeError(code);
    auto reply = client.Call(0x101);
    if (!reply) throw CLI::RuntimeError(CloseSession(options, &client, ReportClientError(client)));
    int code = reply->ok() ? kExitOk : kExitFailureStatus;
    if (options.json) {
      std::printf("{\"ok\": %s, \"status\": %d}\n", reply->ok() ? "true" : "false", reply->status);
    } else if (reply->ok()) {
      std::printf("ok\n");
    } else {
      std::printf("failed: status %d\n", reply->status);
    }
    code = CloseSession(options, &client, code);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
