/*
 * Registers `put`, which uploads music and companion files into a category folder on the chosen
 * storage. The parsed options fill an upload plan, and the callback copies the plan, adds the
 * storage index and hands it either to the plain or to the resuming upload runner.
 */
#include <CLI/CLI.hpp>
#include <memory>

#include "tools/pcsync/upload_commands.h"
#include "tools/pcsync/upload_resume.h"

namespace pcsync {

void AddPutCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* put = app.add_subcommand(
      "put", "Upload music (.dcf) and companion (.mlf) files into their category folder (0x1011)");
  auto plan = std::make_shared<UploadPlan>();
  // The storage option writes an `int`, and the callback narrows it to the plan's 16-bit index.
  // The validator allows only 0 or 1.
  auto storage = std::make_shared<int>(0);
  put->add_option("FILE", plan->files, "files to upload; each keeps its name")
      ->required()
      ->check(CLI::ExistingFile);
  put->add_option("--category", plan->begin.category,
                  "content category (default: MULTIMEDIA/MLF for .mlf files, else MULTIMEDIA/MOD)");
  AddStorageOption(put, storage.get());
  // --resume: continue interrupted uploads (upload_resume.h).
  auto resume = std::make_shared<bool>(false);
  put->add_flag("--resume", *resume,
                "ask the handset how much of each file is there and send only the rest");
  put->footer(
      "A new music file gets its playlist line on the handset. Ctrl-C stops after the frame in "
      "flight and leaves the partial file on the handset. Exit codes as for pcsync; 130 after "
      "Ctrl-C.");
  put->callback([&options, plan, storage, resume] {
    // Working on a copy leaves the parsed plan untouched.
    UploadPlan p = *plan;
    p.begin.storage_index = static_cast<uint16_t>(*storage);
    // With `--resume`, the resuming runner takes over, sending only what the handset does not yet
    // hold.
    int code = *resume ? RunResumedUploads(options, p) : RunUploads(options, p);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
