#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/sync_names.h"

namespace pcsync {

void AddStatCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* stat = app.add_subcommand(
      "stat", "Information record of a content file: name, size, storage (0x1002)");
  auto file = std::make_shared<ContentRef>();
  stat->add_option("NAME", file->name, "file name in its category folder")->required();
  AddContentOptions(stat, file.get());
  stat->footer("Status -2: no folder for the category, or the file does not open.");
  stat->callback([&options, file] {
    RunSingleRequest(options, kFileInfoCommand, DescriptorPayloadOrExit(*file),
                     [&options](const Reply& reply) -> int {
                       if (!reply.ok()) return ReportStatus(options, reply);
                       const auto info = ReadFileInfo(reply.payload);
                       if (!info) {
                         std::fprintf(stderr, "error: malformed information record\n");
                         return kExitConnection;
                       }
                       const std::string name = HandsetNameForDisplay(info->name);
                       if (options.json) {
                         std::printf("%s\n", nlohmann::json{{"ok", true},
                                                            {"name", name},
                                                            {"bytes", info->size},
                                                            {"storage", info->storage_index}}
                                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                                 .c_str());
                       } else {
                         std::printf("%s\t%d bytes\tstorage %u\n", name.c_str(), info->size,
                                     static_cast<unsigned>(info->storage_index));
                       }
                       return kExitOk;
                     });
  });
}

}  // namespace pcsync
