#include <CLI/CLI.hpp>
#include <memory>

#include "tools/pcsync/file_commands.h"

namespace pcsync {
namespace {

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
    ContentRef from = o->from;
    ContentRef to = o->to;
    from.name = HandsetTextOrExit(o->from.name, "name");
    to.name = o->to_name.empty() ? from.name : HandsetTextOrExit(o->to_name, "destination name");
    const auto payload = MovePayload(from, to);
    if (!payload) {
      std::fprintf(stderr, "error: a category or a name is too long\n");
      throw CLI::RuntimeError(kExitUsage);
    }
    RunSingleRequest(options, kMoveCommand, *payload,
                     [&options](const Reply& reply) { return ReportStatus(options, reply); });
  });
}

}  // namespace pcsync
