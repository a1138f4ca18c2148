/*
 * Registers `ids`, which sends an application MIME type to the handset as a text payload and
 * prints the content identifiers it answers with. The identifiers print one per line, or as a JSON
 * object with the MIME type as its subject.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/output.h"

namespace pcsync {

void AddIdsCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* ids = app.add_subcommand(
      "ids", "Content identifiers the handset lists for an application MIME type (0x1100)");
  // Shared so the parsed value survives both this function and the copies of it held by the outer
  // callback and the reply handler.
  auto mime_type = std::make_shared<std::string>();
  ids->add_option("MIME", *mime_type,
                  "application/x-wipi-app, application/x-gnex-sgs or application/x-wipi-jar")
      ->required();
  ids->footer("Status -12: not an application MIME type.");
  ids->callback([&options, mime_type] {
    RunSingleRequest(options, wire::kCommandContentIds, TextPayload(*mime_type),
                     [mime_type](const Reply& reply) -> int {
                       // A refusal, such as status -12 for a MIME type that is not an application
                       // type, is reported with the MIME type as its subject.
                       if (!reply.ok()) return ReportStatus(reply, *mime_type);
                       const auto list = ReadContentIds(reply.payload);
                       // The handset said yes but the payload did not parse as an identifier list,
                       // so this counts as a connection failure rather than a refusal.
                       if (!list) {
                         PrintError("malformed identifier list");
                         return kExitConnection;
                       }
                       if (JsonOutput()) {
                         JsonObject j = StatusJson(reply.command, reply.status);
                         j["subject"] = *mime_type;
                         j["ids"] = *list;
                         PrintJson(j);
                       } else {
                         for (const std::string& id : *list) std::printf("%s\n", id.c_str());
                       }
                       return kExitOk;
                     });
  });
}

}  // namespace pcsync
