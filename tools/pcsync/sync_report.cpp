/*
 * Turns a SyncReport into output. PrintPlanText lists each planned step and skipped file, then a
 * count line. PrintOutcomeText gives the results of the run, the interruption and the playlist.
 * ErrorLine formats one FileError, and ReportJson builds the whole report as one ordered JSON
 * object. Both forms take byte amounts through FormatBytes and playlist names through
 * HandsetNameForDisplay. A FileError with command 0 is a failure on the PC, so both forms leave
 * out its command and status.
 */
#include "tools/pcsync/sync_report.h"

#include <nlohmann/json.hpp>

#include "tools/pcsync/progress.h"
#include "tools/pcsync/sync_names.h"

namespace pcsync {
namespace {

using Json = nlohmann::ordered_json;

// Prints upper-case hex with a 0x prefix; the largest command, "0xFFFF", needs 6 characters plus
// the terminator, so 8 bytes always hold it.
std::string Hex(uint16_t command) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", command);
  return text;
}

// Gives the last column of a plan line. A delete sends nothing and only says where the file is; a
// resume and a replace show the handset's current size beside what will be sent.
std::string StepDetail(const SyncStep& step) {
  switch (step.action) {
    case SyncAction::kDelete:
      return "on the handset only";
    case SyncAction::kResume:
      return FormatBytes(step.bytes_to_send()) + " more (" + FormatBytes(step.handset_size) +
             " already there)";
    case SyncAction::kReplace:
      return FormatBytes(step.bytes_to_send()) + " (the handset has " +
             FormatBytes(step.handset_size) + ")";
    case SyncAction::kUpload:
      return FormatBytes(step.bytes_to_send());
  }
  // Returned only for a value outside the four actions.
  return "";
}

Json StepJson(const SyncStep& step) {
  Json j;
  j["action"] = SyncActionName(step.action);
  j["kind"] = ContentKindName(step.kind);
  j["file"] = step.display_name;
  j["category"] = ContentCategory(step.kind);
  // A delete has no local file, so its local_size is left out rather than written as 0.
  if (step.action != SyncAction::kDelete) j["local_size"] = step.local_size;
  j["handset_size"] = step.handset_size;
  j["bytes_to_send"] = step.bytes_to_send();
  return j;
}

// "1 file", "2 files".
std::string Count(size_t n, const char* thing) {
  // The plural is a bare "s", so 0 gives "0 files" and only 1 is singular.
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

}  // namespace

// Every nonzero storage is labelled as the card.
std::string StorageName(int storage) {
  return "storage " + std::to_string(storage) + (storage == 0 ? " (internal)" : " (card)");
}

void PrintPlanText(const SyncReport& report, FILE* out) {
  const SyncPlan& plan = report.plan;
  std::fprintf(out, "sync %s -> %s, %s free\n", report.folder.c_str(),
               StorageName(report.storage).c_str(), FormatBytes(report.room.free_bytes).c_str());
  for (const SyncStep& step : plan.steps) {
    std::fprintf(out, "  %-8s %-9s %s  %s\n", SyncActionName(step.action),
                 ContentKindName(step.kind), step.display_name.c_str(), StepDetail(step).c_str());
  }
  for (const SkippedFile& skipped : plan.skipped) {
    std::fprintf(out, "  %-8s %-9s %s  %s\n", "skip", "", skipped.relative.c_str(),
                 skipped.reason.c_str());
  }
  std::fprintf(out, "plan: %d to send (%s), %d to delete, %zu up to date, %zu skipped\n",
               plan.files_to_send, FormatBytes(plan.bytes_to_send).c_str(), plan.files_to_delete,
               plan.up_to_date.size(), plan.skipped.size());
  // This is only a note: nothing here trims the plan, so all its steps are still listed and
  // attempted.
  if (plan.bytes_to_send > report.room.free_bytes) {
    std::fprintf(out, "note: the handset has %s free on %s; some files will not fit\n",
                 FormatBytes(report.room.free_bytes).c_str(), StorageName(report.storage).c_str());
  }
}

std::string ErrorLine(const FileError& error) {
  // Command 0 marks a failure on the PC (see FileError), so no handset status or command is shown
  // for it.
  if (error.command == 0) return "error: " + error.file + ": " + error.meaning;
  return "error: " + error.file + ": handset status " + std::to_string(error.status) + " on " +
         Hex(error.command) + " (" + error.meaning + ")";
}

void PrintOutcomeText(const SyncReport& report, FILE* out) {
  // A dry run sent and deleted nothing, so there are no counts to report.
  if (report.dry_run) {
    std::fprintf(out, "dry run: nothing was changed\n");
    return;
  }
  std::fprintf(out, "sent %s (%s), deleted %d, %zu failed\n",
               Count(static_cast<size_t>(report.files_sent), "file").c_str(),
               FormatBytes(report.bytes_sent).c_str(), report.files_deleted, report.errors.size());
  if (report.interrupted) {
    // An empty file name means the stop fell between files, so no partly sent file needs
    // describing.
    if (report.interrupted_file.empty()) {
      std::fprintf(out, "interrupted between files; run the sync again to go on\n");
    } else {
      std::fprintf(out,
                   "interrupted: %s has %s of %s on the handset; run the sync again to continue "
                   "it\n",
                   report.interrupted_file.c_str(),
                   FormatBytes(report.interrupted_on_handset).c_str(),
                   FormatBytes(report.interrupted_size).c_str());
    }
  }
  if (report.playlist_read) {
    std::fprintf(out, "playlist (%s):\n", Count(report.playlist.size(), "line").c_str());
    for (const PlaylistEntry& entry : report.playlist) {
      std::fprintf(out, "  %s\n", HandsetNameForDisplay(entry.line).c_str());
    }
  }
}

Json ReportJson(const SyncReport& report) {
  Json j;
  // "ok" is false if any file failed, the run was interrupted or the session broke; a dry run with
  // none of these is ok.
  j["ok"] = report.errors.empty() && !report.interrupted && report.connection_error.empty();
  j["folder"] = report.folder;
  j["storage"] = report.storage;
  j["free_bytes"] = report.room.free_bytes;
  j["name_room"] = report.room.name_room;
  j["dry_run"] = report.dry_run;
  Json plan;
  plan["files_to_send"] = report.plan.files_to_send;
  plan["bytes_to_send"] = report.plan.bytes_to_send;
  plan["files_to_delete"] = report.plan.files_to_delete;
  plan["steps"] = Json::array();
  for (const SyncStep& step : report.plan.steps) plan["steps"].push_back(StepJson(step));
  plan["up_to_date"] = report.plan.up_to_date;
  plan["skipped"] = Json::array();
  for (const SkippedFile& skipped : report.plan.skipped) {
    plan["skipped"].push_back({{"file", skipped.relative}, {"reason", skipped.reason}});
  }
  j["plan"] = std::move(plan);
  // The sent and deleted counts exist only after a real run, so a dry run omits them instead of
  // reporting zeros.
  if (!report.dry_run) {
    j["files_sent"] = report.files_sent;
    j["bytes_sent"] = report.bytes_sent;
    j["files_deleted"] = report.files_deleted;
  }
  j["errors"] = Json::array();
  for (const FileError& error : report.errors) {
    Json e;
    e["file"] = error.file;
    // This mirrors ErrorLine: a PC-side error (command 0) gets no "command" or "status" keys.
    if (error.command != 0) {
      e["command"] = Hex(error.command);
      e["status"] = error.status;
    }
    e["meaning"] = error.meaning;
    j["errors"].push_back(std::move(e));
  }
  j["interrupted"] = report.interrupted;
  if (report.interrupted && !report.interrupted_file.empty()) {
    j["interrupted_file"] = {{"file", report.interrupted_file},
                             {"on_handset", report.interrupted_on_handset},
                             {"size", report.interrupted_size}};
  }
  if (!report.connection_error.empty()) j["connection_error"] = report.connection_error;
  if (report.playlist_read) {
    j["playlist"] = Json::array();
    for (const PlaylistEntry& entry : report.playlist) {
      Json line;
      line["line"] = HandsetNameForDisplay(entry.line);
      // An entry with an empty name carries only its raw line; its category, storage, title and
      // file keys are not written.
      if (!entry.name.empty()) {
        line["category"] = entry.category;
        line["storage"] = entry.storage;
        line["title"] = HandsetNameForDisplay(entry.title);
        line["file"] = HandsetNameForDisplay(entry.name);
      }
      j["playlist"].push_back(std::move(line));
    }
  }
  return j;
}

}  // namespace pcsync
