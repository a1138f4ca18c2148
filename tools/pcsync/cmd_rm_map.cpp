/*
 * Registers `rm-map`, which deletes a map-data file given by its handset path together with a MIME
 * type. The path is converted to handset text and packed into a delete payload, and the status is
 * reported against the path as typed.
 */
#include <CLI/CLI.hpp>
#include <memory>

#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/output.h"

namespace pcsync {
namespace {

struct RmMapOptions {
  std::string path;
  // Defaults to the wire's map-data MIME type. The footer notes that any other type is answered -1
  // and deletes nothing.
  std::string mime_type{wire::kMapDataMimeType};
};

}  // namespace

void AddRmMapCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* rm_map = app.add_subcommand(
      "rm-map",
      "Delete a map-data file; its path travels enciphered with the map-data key (0x1005)");
  auto o = std::make_shared<RmMapOptions>();
  rm_map->add_option("PATH", o->path, "handset path beginning with \"/\"")->required();
  // `capture_default_str` makes the help show the default MIME type.
  rm_map->add_option("--mime", o->mime_type, "MIME type sent with the path")->capture_default_str();
  rm_map->footer(
      "Status -12: the path does not begin with \"/\"; -2: not deleted. Another MIME type is "
      "answered -1 and deletes nothing.");
  rm_map->callback([&options, o] {
    const auto payload = MapDataDeletePayload(HandsetTextOrExit(o->path, "path"), o->mime_type);
    // The payload builder yields nothing when the path or the MIME type exceeds its field length,
    // which is a usage error.
    if (!payload) {
      PrintError("the path (259 bytes) or the MIME type (63) is too long");
      throw CLI::RuntimeError(kExitUsage);
    }
    RunSingleRequest(options, wire::kCommandDeleteMapData, *payload,
                     [o](const Reply& reply) { return ReportStatus(reply, o->path); });
  });
}

}  // namespace pcsync
