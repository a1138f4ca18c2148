/*
 * Registers `sync`, which makes the handset hold a local music folder. The folder is scanned
 * first, then a session opens behind an interrupt guard and a keep-alive wrapper, and `RunSync`
 * plans and applies the changes. It fills a report and calls back once the plan exists. Output is
 * a JSON report, the plan then the outcome as text, or only the errors when the run stopped before
 * any plan was made.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/sync_command.h"
#include "tools/pcsync/sync_keepalive.h"
#include "tools/pcsync/sync_report.h"
#include "tools/pcsync/sync_run.h"
#include "tools/pcsync/sync_scan.h"

namespace pcsync {
namespace {

// `storage` is 0 or 1, as enforced by the storage option's validator.
struct SyncArguments {
  std::string folder;
  int storage = 0;
  bool delete_missing = false;
  bool dry_run = false;
};

int RunSyncCommand(const CommonOptions& options, const SyncArguments& arguments) {
  // The folder is read before the session opens: the agent would not wait for a slow disk.
  LocalMusic local;
  std::string error;
  if (!ScanMusicFolder(arguments.folder, &local, &error)) {
    PrintError(error);
    return kExitUsage;
  }
  // The guard is set up after the scan and before the session, so Ctrl-C during the transfer is
  // handled by the guard.
  InterruptGuard guard;
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) return code;
  // `RunSync` works through the keeper rather than the client directly.
  SessionKeeper keeper(&client);

  SyncOptions sync_options;
  sync_options.storage = arguments.storage;
  sync_options.delete_missing = arguments.delete_missing;
  sync_options.dry_run = arguments.dry_run;
  // Progress lines are suppressed in JSON mode so standard output holds only the JSON document.
  sync_options.show_progress = !JsonOutput();
  SyncReport report;
  report.folder = arguments.folder;
  bool planned = false;
  // `RunSync` calls this once the plan exists. The flush puts the plan on standard output before
  // any progress or later output.
  auto print_plan = [&planned](const SyncReport& plan) {
    planned = true;
    if (JsonOutput()) return;
    PrintPlanText(plan, stdout);
    std::fflush(stdout);
  };
  // The scan result is moved into the run and is not used here afterwards.
  int code = RunSync(keeper, std::move(local), sync_options, &report, print_plan);
  // The session is closed before anything is printed, and its returned code is the one this
  // function exits with.
  code = CloseSession(options, &client, code);

  // In JSON mode the report is printed even when the run failed, so a script gets one document
  // either way.
  if (JsonOutput()) {
    PrintJson(ReportJson(report));
  } else if (!planned) {
    // Stopped before there was a plan: the reason is all there is to tell.
    for (const FileError& failure : report.errors)
      std::fprintf(stderr, "%s\n", ErrorLine(failure).c_str());
    if (!report.connection_error.empty()) PrintError(report.connection_error);
  } else {
    PrintOutcomeText(report, stdout);
    if (!report.connection_error.empty()) PrintError(report.connection_error);
  }
  return code;
}

}  // namespace

void AddSyncCommand(CLI::App& app, CommonOptions& options) {
  auto arguments = std::make_shared<SyncArguments>();
  CLI::App* sync = app.add_subcommand(
      "sync", "Make the handset hold a local music folder (see `pcsync help sync`)");
  sync->add_option("LOCAL-DIR", arguments->folder, "the local music folder")->required();
  AddStorageOption(sync, &arguments->storage);
  sync->add_flag("--delete", arguments->delete_missing,
                 "delete on the handset the music that the folder no longer has");
  sync->add_flag("--dry-run", arguments->dry_run, "print the plan and change nothing");
  sync->callback([&options, arguments] {
    int code = RunSyncCommand(options, *arguments);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
