/*
 * Registers `ping`, which opens a bare session, sends the no-op command and reports whether the
 * handset answered with success. It prints "ok", a JSON status, or the status with its meaning.
 */
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/pcsync/common_options.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/status_meaning.h"

namespace pcsync {

void AddPingCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* ping = app.add_subcommand("ping", "Check that the handset answers (command 0x101)");
  ping->callback([&options] {
    SyncClient client;
    // A bare session suffices because the no-op needs no identity or content setup.
    if (int code = OpenSession(options, &client, SessionUse::kBare); code != kExitOk) {
      throw CLI::RuntimeError(code);
    }
    auto reply = client.Call(wire::kCommandNoOp);
    // With no reply at all, the client error's code is passed through `CloseSession`, and whatever
    // code that returns is thrown.
    if (!reply) throw CLI::RuntimeError(CloseSession(options, &client, ReportClientError(client)));
    // A refusal exits with the failure-status code even when it was printed as JSON.
    int code = reply->ok() ? kExitOk : kExitFailureStatus;
    if (JsonOutput()) {
      PrintJson(StatusJson(wire::kCommandNoOp, reply->status));
    } else if (reply->ok()) {
      std::printf("ok\n");
    } else {
      PrintError("the handset answered status " + std::to_string(reply->status) + " (" +
                 StatusMeaning(wire::kCommandNoOp, reply->status) + ")");
    }
    code = CloseSession(options, &client, code);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
