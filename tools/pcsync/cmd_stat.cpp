/*
 * Registers `stat`, which asks for the information record of a content file and prints its name,
 * size and storage index. Output is tab-separated text or a JSON object with the descriptor as
 * subject.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/sync_names.h"

namespace pcsync {

void AddStatCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* stat = app.add_subcommand(
      "stat", "Information record of a content file: name, size, storage (0x1002)");
  auto file = std::make_shared<ContentRef>();
  stat->add_option("NAME", file->name, "file name in its category folder")->required();
  AddContentOptions(stat, file.get());
  stat->footer("Status -2: no such file, or no folder for the category.");
  stat->callback([&options, file] {
    RunSingleRequest(options, wire::kCommandFileInfo, DescriptorPayloadOrExit(*file),
                     [file](const Reply& reply) -> int {
                       // The subject describes the file as requested, while `name` below is what
                       // the handset's record says.
                       const std::string subject = DescribeContent(*file);
                       // Refusals, such as -2 for a missing file or folder, go to the shared
                       // status report.
                       if (!reply.ok()) return ReportStatus(reply, subject);
                       const auto info = ReadFileInfo(reply.payload);
                       // A successful status with a payload that does not parse counts as a
                       // connection error.
                       if (!info) {
                         PrintError("malformed information record");
                         return kExitConnection;
                       }
                       const std::string name = HandsetNameForDisplay(info->name);
                       if (JsonOutput()) {
                         JsonObject j = StatusJson(reply.command, reply.status);
                         j["subject"] = subject;
                         j["name"] = name;
                         j["bytes"] = info->size;
                         j["storage"] = info->storage_index;
                         PrintJson(j);
                       } else {
                         // The storage index is cast to `unsigned` to match `%u`.
                         std::printf("%s\t%d bytes\tstorage %u\n", name.c_str(), info->size,
                                     static_cast<unsigned>(info->storage_index));
                       }
                       return kExitOk;
                     });
  });
}

}  // namespace pcsync
