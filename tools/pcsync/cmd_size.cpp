/*
 * Registers `size`, which sends a handset path and reports the file size from the reply.
 * `ReportSize` decides how statuses and sizes print.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "tools/pcsync/file_commands.h"

namespace pcsync {

void AddSizeCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* size = app.add_subcommand("size", "Size of one handset file in bytes (0x1202)");
  auto path = std::make_shared<std::string>();
  size->add_option("PATH", *path, "handset path, e.g. \\Data\\a.txt")->required();
  size->footer(
      "Status -20: the file is missing (size -8) or empty (size 0); an empty file prints 0.");
  size->callback([&options, path] {
    // The path is converted to handset text before it becomes the text payload, and the report
    // uses the path as typed.
    RunSingleRequest(options, wire::kCommandFileSize, TextPayload(HandsetTextOrExit(*path, "path")),
                     [path](const Reply& reply) { return ReportSize(reply, *path); });
  });
}

}  // namespace pcsync
