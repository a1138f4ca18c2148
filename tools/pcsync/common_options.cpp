#include "tools/pcsync/common_options.h"

#include <CLI/CLI.hpp>

namespace pcsync {

void AddCommonOptions(CLI::App& app, CommonOptions& options) {
  // Subcommands made after this pass the options they do not know up to the program, so that
  // `pcsync sync DIR --json` reads as `pcsync --json sync DIR`.
  app.fallthrough();
  app.add_option("--host", options.host, "address of the handset's agent")->capture_default_str();
  app.add_option("--port", options.port, "port of the handset's agent")->capture_default_str();
  app.add_option("--handset", options.handset,
                 "start DeviceAgent on this emulated handset folder and connect to it");
  app.add_flag("--json", options.json,
               "print one JSON document on standard output, for results and failures alike");
  app.add_flag("-v,--verbose", options.verbose,
               "let the DeviceAgent started for --handset print its debug lines");
}

CLI::Option* AddStorageOption(CLI::App* command, int* storage, const std::string& name) {
  CLI::Validator zero_or_one(
      [](std::string& value) -> std::string {
        if (value == "0" || value == "1") return {};
        return "takes 0 (internal storage) or 1 (storage card), not \"" + value + "\"";
      },
      "0|1");
  return command->add_option(name, *storage, "0 internal storage, 1 storage card")
      ->capture_default_str()
      ->check(zero_or_one);
}

}  // namespace pcsync
