/*
 * Registers `mv`, which moves a content file between categories or storages. Source and
 * destination descriptors come from two sets of content options, one of them prefixed `to-`. The
 * names are converted to handset text and packed into one move payload, and the handset's status
 * is reported against both locations.
 */
#include <CLI/CLI.hpp>
#include <memory>

#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/output.h"

namespace pcsync {
namespace {

// An empty `to_name` means the file keeps its source name.
struct MoveOptions {
  ContentRef from;
  ContentRef to;
  std::string to_name;
};

}  // namespace

void AddMvCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* mv = app.add_subcommand(
      "mv", "Move a content file to another category or storage, with its lyric file (0x601)");
  auto o = std::make_shared<MoveOptions>();
  mv->add_option("NAME", o->from.name, "file name in its category folder")->required();
  AddContentOptions(mv, &o->from);
  AddContentOptions(mv, &o->to, "to-");
  mv->add_option("--to-name", o->to_name, "name at the destination (default: the same name)");
  mv->footer(
      "An interrupted move resumes when repeated: bytes already at the destination are not "
      "copied again. Status -12: a folder does not resolve; -2: the copy failed.");
  mv->callback([&options, o] {
    // Copies are converted, so the parsed options keep the names exactly as typed.
    ContentRef from = o->from;
    ContentRef to = o->to;
    from.name = HandsetTextOrExit(o->from.name, "name");
    // When no destination name is given, the converted source name is reused and is not converted
    // a second time.
    to.name = o->to_name.empty() ? from.name : HandsetTextOrExit(o->to_name, "destination name");
    const auto payload = MovePayload(from, to);
    // The payload builder yields nothing when a category or name exceeds its field, and that is a
    // usage error.
    if (!payload) {
      PrintError("a category or a name is too long");
      throw CLI::RuntimeError(kExitUsage);
    }
    RunSingleRequest(options, wire::kCommandMove, *payload, [o](const Reply& reply) {
      // The report uses the names as typed, not the converted ones, so the message matches the
      // command line.
      ContentRef shown = o->to;
      shown.name = o->to_name.empty() ? o->from.name : o->to_name;
      return ReportStatus(reply, DescribeContent(o->from) + " to " + DescribeContent(shown));
    });
  });
}

}  // namespace pcsync
