/*
 * Registers a `help` subcommand that prints the program's help when no command is named, the sync
 * manual for `sync`, and otherwise the named subcommand's own help.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/pcsync/sync_command.h"

namespace pcsync {

void AddHelpCommand(CLI::App& app, CommonOptions&) {
  // Held in a shared pointer so the string the option writes to outlives this function and is
  // still there when the callback runs.
  auto topic = std::make_shared<std::string>();
  CLI::App* help = app.add_subcommand("help", "Show the manual of a command (pcsync help sync)");
  help->add_option("COMMAND", *topic, "the command to describe");
  help->callback([&app, topic] {
    if (topic->empty()) {
      std::fputs(app.help().c_str(), stdout);
      return;
    }
    if (*topic == "sync") {
      std::fputs(SyncManual(), stdout);
      return;
    }
    // `get_subcommand` throws `OptionNotFound` for an unknown name, which becomes a usage exit.
    CLI::App* command = nullptr;
    try {
      command = app.get_subcommand(*topic);
    } catch (const CLI::OptionNotFound&) {
      std::fprintf(stderr, "error: no command named %s\n", topic->c_str());
      throw CLI::RuntimeError(kExitUsage);
    }
    std::fputs(command->help().c_str(), stdout);
  });
}

}  // namespace pcsync
