// pcsync: the PC side of a sync session with a handset's DeviceAgent.
#include <CLI/CLI.hpp>

#include "tools/pcsync/common_options.h"
#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/sync_command.h"
#include "tools/pcsync/upload_commands.h"

int main(int argc, char** argv) {
  pcsync::CommonOptions options;
  options.self = argc > 0 ? argv[0] : "";
  CLI::App app{"pcsync: the PC side of a handset's sync session"};
  app.require_subcommand(1);
  app.add_option("--host", options.host, "address of the handset's agent")
      ->capture_default_str();
  app.add_option("--port", options.port, "port of the handset's agent")->capture_default_str();
  app.add_option("--handset", options.handset,
                 "start DeviceAgent on this emulated handset folder and connect to it");
  app.add_flag("--json", options.json, "print results as JSON");
  app.footer(
      "Exit codes: 0 ok, 1 the handset answered a failure status, 2 usage error, "
      "3 connection failure (no agent, no handshake, broken connection).");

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

  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : pcsync::kExitUsage;
  }
  return pcsync::kExitOk;
}
