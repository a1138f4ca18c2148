/*
 * Adds du, which sends the pattern as a text payload in one folder-size request and reports it
 * through ReportSize. The pattern sits in a shared_ptr because the callback runs after this
 * function returns.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "tools/pcsync/file_commands.h"

namespace pcsync {

void AddDuCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* du = app.add_subcommand(
      "du", "Total size of the files under a handset folder, recursively (0x1201)");
  auto pattern = std::make_shared<std::string>();
  du->add_option("PATTERN", *pattern, "folder, backslash and file pattern, e.g. \\Data\\*.*")
      ->required();
  du->footer("Folders whose names begin with \".\" are not counted. Status -12: a total of 0.");
  du->callback([&options, pattern] {
    RunSingleRequest(options, wire::kCommandFolderSize,
                     TextPayload(HandsetTextOrExit(*pattern, "pattern")),
                     [pattern](const Reply& reply) { return ReportSize(reply, *pattern); });
  });
}

}  // namespace pcsync
