#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "tools/pcsync/file_commands.h"

namespace pcsync {

void AddSizeCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* size = app.add_subcommand("size", "Size of one handset file in bytes (0x1202)");
  auto path = std::make_shared<std::string>();
  size->add_option("PATH", *path, "handset path, e.g. \\Data\\a.txt")->required();
  size->footer("Status -20: the file is missing (size -8) or empty (size 0).");
  size->callback([&options, path] {
    RunSingleRequest(
        options, kFileSizeCommand, TextPayload(HandsetTextOrExit(*path, "path")),
        [&options](const Reply& reply) -> int {
          const auto bytes = ReadSizeAnswer(reply.payload);
          if (options.json) {
            std::printf("{\"ok\": %s, \"status\": %d, \"bytes\": %d}\n",
                        reply.ok() ? "true" : "false", reply.status, bytes.value_or(0));
          } else if (reply.ok() && bytes) {
            std::printf("%d\n", *bytes);
          } else {
            std::fprintf(stderr, "failed: status %d (size %d)\n", reply.status, bytes.value_or(0));
          }
          return reply.ok() ? kExitOk : kExitFailureStatus;
        });
  });
}

}  // namespace pcsync
