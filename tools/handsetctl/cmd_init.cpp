// handsetctl init DIR [--model NAME] [--force]
#include <cstdio>

#include "tools/handsetctl/commands.h"
#include "tools/handsetctl/handset_init.h"

namespace handsetctl {

// Options sit behind a shared_ptr because CLI11 writes into its fields at parse time and the
// callback runs after this function has returned.
void AddInitCommand(CLI::App& app, CommandContext& context) {
  struct Options {
    std::string dir;
    HandsetSetup setup;
  };
  auto options = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand(
      "init",
      "create a ready handset in DIR: device.ini, registry.reg, fs/, run/ and the "
      "message programs");
  cmd->add_option("DIR", options->dir, "the handset folder to create")->required();
  cmd->add_option("--model", options->setup.model, "the model name in the OEM text")
      ->capture_default_str();
  cmd->add_flag("--force", options->setup.force,
                "replace device.ini and registry.reg of an existing handset (its files stay)");
  // Notes go to stderr before any failure is reported, so they are shown even when InitHandset
  // fails.
  cmd->callback([&context, options] {
    std::string error;
    std::vector<std::string> notes;
    bool ok = InitHandset(options->dir, options->setup, &error, &notes);
    for (const std::string& note : notes)
      std::fprintf(stderr, "handsetctl: note: %s\n", note.c_str());
    if (!ok) {
      Fail(context, kExitFailed, error);
      return;
    }
    // Printed only on success, with the OEM text made from the chosen setup.
    std::printf("created handset %s (%s)\n", options->dir.c_str(), OemText(options->setup).c_str());
  });
}

}  // namespace handsetctl
