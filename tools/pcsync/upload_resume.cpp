/*
 * Runs resumed uploads in one session: for each local file it asks the handset for its file
 * information record, skips files already at least as large there, and sends the rest from the
 * handset's byte count with the resume flag set. Results, progress and exit codes go through the
 * same helpers as RunUploads, and once opening succeeds the session is closed after the loop
 * whatever happened.
 */
#include "tools/pcsync/upload_resume.h"

#include <cstdio>
#include <filesystem>

#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/progress.h"

namespace pcsync {

std::optional<uint64_t> BytesOnHandset(SyncClient& client, const ContentRef& file) {
  const auto payload = DescriptorPayload(file);
  // A file that cannot be described counts as nothing there, so it goes whole.
  if (!payload) return 0;
  const auto reply = client.Call(wire::kCommandFileInfo, *payload);
  if (!reply) return std::nullopt;
  // A refused record, an unreadable one or a size of zero or less all give 0.
  const auto info = reply->ok() ? ReadFileInfo(reply->payload) : std::nullopt;
  return info && info->size > 0 ? static_cast<uint64_t>(info->size) : 0;
}

int RunResumedUploads(const CommonOptions& options, const UploadPlan& plan) {
  InterruptGuard guard;
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) return code;
  int code = kExitOk;
  JsonObject results = JsonObject::array();
  for (const std::string& file : plan.files) {
    const std::string local_name = std::filesystem::path(file).filename().string();
    UploadBegin begin = plan.begin;
    // Filled before the lookup so the record asked for is in the category the upload will use.
    if (begin.category.empty()) begin.category = DefaultCategoryFor(local_name);
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(file, ec);
    UploadOutcome outcome;
    if (ec || !ToHandsetText(local_name, &begin.name)) {
      outcome.result = UploadResult::kUsage;
      outcome.message = "cannot be read or named on the handset";
      PrintError(file + ": " + outcome.message);
      results.push_back(UploadJson(file, outcome));
      code = UploadExitCode(code, outcome);
      continue;
    }
    const auto there = BytesOnHandset(client, {begin.storage_index, begin.category, begin.name});
    if (!there) {
      code = ReportClientError(client);
      break;
    }
    // A handset copy larger than the local file also counts as complete: 5000 bytes there and 4000
    // local skips it.
    if (*there >= size) {
      if (!JsonOutput()) {
        std::printf("%s: already on the handset (%s)\n", local_name.c_str(),
                    FormatBytes(*there).c_str());
      }
      outcome.message = "already on the handset";
      JsonObject entry = UploadJson(file, outcome, *there);
      entry["meaning"] = outcome.message;
      results.push_back(std::move(entry));
      continue;
    }
    // The resume flag is set only when bytes already exist.
    begin.resume = *there > 0;
    Progress progress(local_name, size);
    if (*there > 0) progress.ResumeAt(*there);
    // false keeps the category-folder form, and *there is where sending starts, so 3000 of 10000
    // bytes there leaves the last 7000 to send.
    outcome = UploadFile(client, file, begin, false, *there, &progress);
    progress.Finish(outcome.result == UploadResult::kDone ? "done" : outcome.message);
    results.push_back(UploadJson(file, outcome, *there));
    if (outcome.result == UploadResult::kRefused) {
      std::fprintf(stderr, "%s: refused: %s (status %d)\n", local_name.c_str(),
                   outcome.message.c_str(), outcome.status);
    } else if (outcome.result == UploadResult::kConnection) {
      ReportClientError(client);
    } else if (outcome.result != UploadResult::kDone &&
               outcome.result != UploadResult::kInterrupted) {
      PrintError(file + ": " + outcome.message);
    }
    code = UploadExitCode(code, outcome);
    // An interrupt or a lost connection ends the list; other failures go on to the next file.
    if (code == kExitInterrupted || code == kExitConnection) break;
  }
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
