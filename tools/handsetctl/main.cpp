// handsetctl: creates an emulated handset and drives it from outside.
#include <CLI/CLI.hpp>

#include "tools/handsetctl/commands.h"

int main(int argc, char** argv) {
  handsetctl::CommandContext context;
  // argc can be 0, in which case self stays empty instead of reading argv[0].
  context.self = argc > 0 ? argv[0] : "";
  CLI::App app{"handsetctl: creates an emulated handset and drives it from outside"};
  app.require_subcommand(1);
  app.add_option("--handset", context.handset,
                 "the handset folder (wins over the HANDSET_ROOT environment variable)");
  app.footer(
      "Exit codes: 0 ok, 1 the command failed, 2 usage error, 3 no handset or a malformed one.");

  // Every command is registered here, one line each; each lives in its own cmd_<name>.cpp.
  handsetctl::AddInitCommand(app, context);
  handsetctl::AddRegCommand(app, context);
  handsetctl::AddSummaryCommand(app, context);
  handsetctl::AddPostCommand(app, context);
  handsetctl::AddScreenshotCommand(app, context);
  handsetctl::AddViewCommand(app, context);
  handsetctl::AddModemCommand(app, context);
  handsetctl::AddNetCommand(app, context);
  handsetctl::AddPhoneSoftwareCommand(app, context);
  handsetctl::AddPhoneCommand(app, context);
  handsetctl::AddPowerCommand(app, context);
  handsetctl::AddWlanCommand(app, context);
  handsetctl::AddCookiesCommand(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or error text and returns CLI's code. Help returns 0, which is
    // kept; any other code becomes kExitUsage.
    int code = app.exit(e);
    return code == 0 ? 0 : handsetctl::kExitUsage;
  }
  // Holds whatever the chosen command left in the shared context during parse.
  return context.exit_code;
}
