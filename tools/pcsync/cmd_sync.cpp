#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/sync_command.h"
#include "tools/pcsync/sync_keepalive.h"
#include "tools/pcsync/sync_report.h"
#include "tools/pcsync/sync_run.h"
#include "tools/pcsync/sync_scan.h"

namespace pcsync {
namespace {

struct SyncArguments {
  std::string folder;
  int storage = 0;
  bool delete_missing = false;
  bool dry_run = false;
};

void PrintLocalError(const CommonOptions& options, const std::string& message) {
  if (options.json) {
    nlohmann::ordered_json j;
    j["error"] = message;
    std::printf("%s\n",
                j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else {
    std::fprintf(stderr, "error: %s\n", message.c_str());
  }
}

int RunSyncCommand(const CommonOptions& options, const SyncArguments& arguments) {
  // The folder is read before the session opens: the agent would not wait for a slow disk.
  LocalMusic local;
  std::string error;
  if (!ScanMusicFolder(arguments.folder, &local, &error)) {
    PrintLocalError(options, error);
    return kExitUsage;
  }
  InterruptGuard guard;
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) return code;
  SessionKeeper keeper(&client);

  SyncOptions sync_options;
  sync_options.storage = arguments.storage;
  sync_options.delete_missing = arguments.delete_missing;
  sync_options.dry_run = arguments.dry_run;
  sync_options.show_progress = !options.json;
  SyncReport report;
  report.folder = arguments.folder;
  auto print_plan = [&options](const SyncReport& planned) {
    if (options.json) return;
    PrintPlanText(planned, stdout);
    std::fflush(stdout);
  };
  int code = RunSync(keeper, std::move(local), sync_options, &report, print_plan);
  code = CloseSession(options, &client, code);

  if (options.json) {
    std::fputs(ReportJson(report).c_str(), stdout);
  } else {
    PrintOutcomeText(report, stdout);
    if (!report.connection_error.empty()) {
      std::fprintf(stderr, "error: %s\n", report.connection_error.c_str());
    }
  }
  return code;
}

}  // namespace

void AddSyncCommand(CLI::App& app, CommonOptions& options) {
  auto arguments = std::make_shared<SyncArguments>();
  CLI::App* sync = app.add_subcommand(
      "sync", "Make the handset hold a local music folder (see `pcsync help sync`)");
  sync->add_option("LOCAL-DIR", arguments->folder, "the local music folder")->required();
  sync->add_option("--storage", arguments->storage, "0 internal storage, 1 storage card")
      ->check(CLI::Range(0, 1))
      ->capture_default_str();
  sync->add_flag("--delete", arguments->delete_missing,
                 "delete on the handset the music that the folder no longer has");
  sync->add_flag("--dry-run", arguments->dry_run, "print the plan and change nothing");
  sync->callback([&options, arguments] {
    int code = RunSyncCommand(options, *arguments);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
