/*
 * Adds commit-install. It opens a session, sends the command without a payload and reports the
 * reply as JSON, as a line, or as an error with its status meaning. Once opened, the session is
 * closed on every path, and a non-zero exit code leaves through CLI::RuntimeError.
 */
#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/pcsync/output.h"
#include "tools/pcsync/status_meaning.h"
#include "tools/pcsync/upload_commands.h"

namespace pcsync {

void AddCommitInstallCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* commit = app.add_subcommand(
      "commit-install", "Check the handset's install list and hand it over (0x1015)");
  commit->callback([&options] {
    SyncClient client;
    if (int code = OpenSession(options, &client); code != kExitOk) throw CLI::RuntimeError(code);
    std::optional<Reply> reply = client.Call(wire::kCommandCommitInstall);
    // No reply at all: the client's error becomes the exit code passed to CloseSession.
    if (!reply) throw CLI::RuntimeError(CloseSession(options, &client, ReportClientError(client)));
    if (JsonOutput()) {
      PrintJson(StatusJson(wire::kCommandCommitInstall, reply->status));
    } else if (reply->ok()) {
      std::printf("install list committed\n");
    } else {
      PrintError(StatusMeaning(wire::kCommandCommitInstall, reply->status) + " (status " +
                 std::to_string(reply->status) + ")");
    }
    // A refused status still closes the session, then exits with kExitFailureStatus.
    int code = CloseSession(options, &client, reply->ok() ? kExitOk : kExitFailureStatus);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
