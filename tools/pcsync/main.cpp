// pcsync: the PC side of a sync session with a handset's DeviceAgent.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <string_view>

#include "platform/handset_root.h"
#include "tools/pcsync/agent_launcher.h"
#include "tools/pcsync/common_options.h"
#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/sync_command.h"
#include "tools/pcsync/upload_commands.h"

namespace {

int Run(int argc, char** argv, pcsync::CommonOptions& options) {
  CLI::App app{"pcsync: the PC side of a handset's sync session"};
  app.require_subcommand(1);
  pcsync::AddCommonOptions(app, options);
  app.footer(
      "Exit codes: 0 ok, 1 the handset answered a failure status, 2 usage error, 3 connection "
      "failure (no agent, no handshake, broken connection, a handset that will not serve), 130 "
      "Ctrl-C.\n"
      "\n"
      "Environment:\n"
      "  DEVICEAGENT    the DeviceAgent program that --handset starts (else the one beside\n"
      "                 pcsync, then one on PATH)\n"
      "  HANDSET_QUIET  0 lets that agent print its debug lines (as --verbose); by default\n"
      "                 they stay off\n"
      "  HANDSET_ROOT   without --handset: the handset whose code page names are converted to\n"
      "                 (949 when unset)");

  pcsync::AddPingCommand(app, options);
  pcsync::AddRawCommand(app, options);
  pcsync::AddInfoCommand(app, options);
  pcsync::AddPutCommand(app, options);
  pcsync::AddPutAppCommand(app, options);
  pcsync::AddPlaylistCommand(app, options);
  pcsync::AddCommitInstallCommand(app, options);
  pcsync::AddRmCommand(app, options);
  pcsync::AddMvCommand(app, options);
  pcsync::AddGetCommand(app, options);
  pcsync::AddDuCommand(app, options);
  pcsync::AddSizeCommand(app, options);
  pcsync::AddIdsCommand(app, options);
  pcsync::AddStatCommand(app, options);
  pcsync::AddRmMapCommand(app, options);
  pcsync::AddSyncCommand(app, options);
  pcsync::AddHelpCommand(app, options);
  // Read before the commands run: their failures go out as JSON, names are converted to the
  // code page of the handset named, and debug lines stay off unless asked for.
  app.parse_complete_callback([&options] {
    pcsync::SetJsonOutput(options.json);
    if (!options.handset.empty()) platform::SetHandsetRoot(pcsync::AbsolutePath(options.handset));
    setenv("HANDSET_QUIET", options.verbose ? "0" : "1", options.verbose ? 1 : 0);
  });

  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    if (code == 0) return 0;
    pcsync::RememberError(e.what());
    return pcsync::kExitUsage;
  }
  return pcsync::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  pcsync::CommonOptions options;
  options.self = argc > 0 ? argv[0] : "";
  // A usage error stops the parse before --json is read; it still wants its JSON document.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--json") pcsync::SetJsonOutput(true);
  }
  const int code = Run(argc, argv, options);
  pcsync::FinishOutput(code);
  return code;
}
