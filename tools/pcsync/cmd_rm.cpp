/*
 * Registers `rm`, which deletes one content file named by its category-folder descriptor and
 * reports the handset's status against that descriptor.
 */
#include <CLI/CLI.hpp>
#include <memory>

#include "tools/pcsync/file_commands.h"

namespace pcsync {

void AddRmCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* rm = app.add_subcommand(
      "rm", "Delete a content file with its .mlf and lyric companions and playlist lines (0x1003)");
  auto file = std::make_shared<ContentRef>();
  rm->add_option("NAME", file->name, "file name in its category folder")->required();
  AddContentOptions(rm, file.get());
  rm->footer(
      "Status -12: no folder for this category, storage and extension; -2: no such file, or "
      "not deleted.");
  rm->callback([&options, file] {
    // The descriptor payload is built before the request is run. The reply is only reported, since
    // a delete returns no data to print.
    RunSingleRequest(
        options, wire::kCommandDelete, DescriptorPayloadOrExit(*file),
        [file](const Reply& reply) { return ReportStatus(reply, DescribeContent(*file)); });
  });
}

}  // namespace pcsync
