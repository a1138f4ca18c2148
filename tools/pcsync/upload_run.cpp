/*
 * Uploads a list of files in one session and reports each: a file's outcome becomes a JSON entry
 * and folds into one exit code through UploadExitCode, whose ranking keeps the most serious
 * failure seen. The session is opened before the loop and closed after it, before the JSON
 * document is printed.
 */
#include <cstdio>
#include <filesystem>

#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/progress.h"
#include "tools/pcsync/status_meaning.h"
#include "tools/pcsync/upload_commands.h"

namespace pcsync {
namespace {

// The exit code that ranks highest wins when files fail in different ways.
int Worse(int code, int other) {
  // Higher rank is worse: a usage failure after a refused file keeps usage, and every other code,
  // interrupted and connection included, ranks highest.
  auto rank = [](int c) {
    switch (c) {
      case kExitOk:
        return 0;
      case kExitFailureStatus:
        return 1;
      case kExitUsage:
        return 2;
      default:
        return 3;
    }
  };
  // On equal rank the earlier code stays.
  return rank(other) > rank(code) ? other : code;
}

std::string Describe(const UploadOutcome& outcome) {
  if (outcome.result == UploadResult::kRefused) {
    return "refused: " + outcome.message + " (status " + std::to_string(outcome.status) + ")";
  }
  // An empty message is taken to mean the upload finished.
  return outcome.message.empty() ? "done" : outcome.message;
}

}  // namespace

JsonObject UploadJson(const std::string& file, const UploadOutcome& outcome, uint64_t resumed_at) {
  JsonObject j;
  j["file"] = file;
  j["ok"] = outcome.result == UploadResult::kDone;
  if (outcome.result == UploadResult::kRefused) {
    j["command"] = outcome.command;
    j["status"] = outcome.status;
    // The meaning depends on the command as well as the status.
    j["meaning"] = StatusMeaning(outcome.command, outcome.status);
  } else if (outcome.result == UploadResult::kDone) {
    j["status"] = wire::kStatusSuccess;
    j["meaning"] = "done";
  } else {
    j["error"] = outcome.message;
  }
  j["bytes"] = outcome.sent;
  // Left out when zero.
  if (resumed_at > 0) j["resumed_at"] = resumed_at;
  return j;
}

int UploadExitCode(int code, const UploadOutcome& outcome) {
  switch (outcome.result) {
    case UploadResult::kDone:
      return code;
    case UploadResult::kRefused:
      return Worse(code, kExitFailureStatus);
    case UploadResult::kLocalFile:
    case UploadResult::kUsage:
      return Worse(code, kExitUsage);
    case UploadResult::kInterrupted:
      // These replace the code outright rather than through Worse.
      return kExitInterrupted;
    case UploadResult::kConnection:
      return kExitConnection;
  }
  return code;
}

int RunUploads(const CommonOptions& options, const UploadPlan& plan) {
  InterruptGuard guard;
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) return code;
  int code = kExitOk;
  JsonObject results = JsonObject::array();
  bool first = true;
  for (const std::string& file : plan.files) {
    std::string local_name = std::filesystem::path(file).filename().string();
    UploadBegin begin = plan.begin;
    // Only the first file of the list starts a new install list.
    begin.new_install_list = plan.new_list_once && first;
    first = false;
    if (begin.category.empty()) begin.category = DefaultCategoryFor(local_name);
    UploadOutcome outcome;
    if (!ToHandsetText(local_name, &begin.name)) {
      outcome.result = UploadResult::kUsage;
      outcome.message = "the name has characters the handset's code page cannot hold";
    } else {
      std::error_code ec;
      uint64_t size = std::filesystem::file_size(file, ec);
      // A size that cannot be read shows as 0 in the progress display.
      Progress progress(local_name, ec ? 0 : size);
      outcome = UploadFile(client, file, begin, plan.folder_form, 0, &progress);
      progress.Finish(Describe(outcome));
    }
    results.push_back(UploadJson(file, outcome));
    // Refused files are reported through the progress line; local problems are printed here.
    if (outcome.result == UploadResult::kUsage || outcome.result == UploadResult::kLocalFile) {
      PrintError(file + ": " + outcome.message);
    }
    if (outcome.result == UploadResult::kConnection) ReportClientError(client);
    code = UploadExitCode(code, outcome);
    if (code == kExitInterrupted || code == kExitConnection) break;
  }
  // Also reached after a failure inside the loop, so the session is closed then too.
  code = CloseSession(options, &client, code);
  if (JsonOutput()) {
    JsonObject document;
    document["ok"] = code == kExitOk;
    document["files"] = std::move(results);
    PrintJson(document);
  }
  return code;
}

}  // namespace pcsync
