#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "tools/pcsync/file_commands.h"

namespace pcsync {

void AddIdsCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* ids = app.add_subcommand(
      "ids", "Content identifiers the handset lists for an application MIME type (0x1100)");
  auto mime_type = std::make_shared<std::string>();
  ids->add_option("MIME", *mime_type,
                  "application/x-wipi-app, application/x-gnex-sgs or application/x-wipi-jar")
      ->required();
  ids->footer("Status -12: not an application MIME type.");
  ids->callback([&options, mime_type] {
    RunSingleRequest(
        options, kContentIdsCommand, TextPayload(*mime_type),
        [&options](const Reply& reply) -> int {
          if (!reply.ok()) return ReportStatus(options, reply);
          const auto list = ReadContentIds(reply.payload);
          if (!list) {
            std::fprintf(stderr, "error: malformed identifier list\n");
            return kExitConnection;
          }
          if (options.json) {
            std::printf("%s\n", nlohmann::json{{"ok", true}, {"ids", *list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
          } else {
            for (const std::string& id : *list) std::printf("%s\n", id.c_str());
          }
          return kExitOk;
        });
  });
}

}  // namespace pcsync
