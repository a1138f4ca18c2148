/*
 * Builds the sync plan by keying handset and local files on kind plus a case-insensitive name key.
 * When asked, it queues deletions first. It then adds one transfer for each local file whose
 * handset copy is missing or differs in size. Deletions walk the keys in map order and erase
 * whatever each delete takes along, so those files are neither deleted twice nor counted as
 * present when transfers are chosen. TransferStep picks upload, resume or replace.
 */
#include "tools/pcsync/sync_plan.h"

#include <map>
#include <utility>

#include "agent/protocol/wire/names.h"
#include "tools/pcsync/sync_names.h"

namespace pcsync {
namespace {

// Music and companion files share the music folder; lyric files live in its "lyr" subfolder.
using FileKey = std::pair<ContentKind, std::u16string>;

FileKey KeyOf(ContentKind kind, std::string_view name) { return {kind, HandsetNameKey(name)}; }

// Compares the text after the last dot, ignoring ASCII case: "x.DCF" and "x.dcfx" both match
// "dcf", but "dcf" with no dot does not.
bool ExtensionStartsWith(std::string_view name, std::string_view prefix) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot + 1);
  if (extension.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

SyncStep TransferStep(const LocalFile& file, const HandsetFile* there) {
  SyncStep step;
  step.kind = file.kind;
  step.handset_name = file.handset_name;
  step.display_name = file.relative;
  step.local_path = file.path;
  step.local_size = file.size;
  if (!there) {
    step.action = SyncAction::kUpload;
  } else {
    step.handset_size = there->size;
    // An empty or larger handset copy, or a name CanResumeUpload refuses, is replaced. For
    // example, 40 of 100 bytes of a.dcf resumes, while 140 of 100 bytes is replaced.
    bool continues =
        there->size > 0 && there->size < file.size && CanResumeUpload(file.kind, file.handset_name);
    step.action = continues ? SyncAction::kResume : SyncAction::kReplace;
  }
  return step;
}

}  // namespace

uint64_t SyncStep::bytes_to_send() const {
  switch (action) {
    case SyncAction::kDelete:
      return 0;
    case SyncAction::kResume:
      // Cannot underflow for a step made by TransferStep, which resumes only when handset_size <
      // local_size.
      return local_size - handset_size;
    case SyncAction::kUpload:
    case SyncAction::kReplace:
      return local_size;
  }
  return 0;
}

SyncPlan BuildSyncPlan(const LocalMusic& local, const std::vector<HandsetFile>& handset,
                       bool delete_missing) {
  SyncPlan plan;
  plan.skipped = local.skipped;

  std::map<FileKey, HandsetFile> on_handset;
  // emplace keeps the first of two files with the same key, so a later duplicate is dropped.
  for (const HandsetFile& file : handset) on_handset.emplace(KeyOf(file.kind, file.name), file);
  std::map<FileKey, const LocalFile*> in_folder;
  for (const LocalFile& file : local.files) {
    in_folder.emplace(KeyOf(file.kind, file.handset_name), &file);
  }

  if (delete_missing) {
    // Music first: its deletion takes its companions along, which then need no request of their
    // own. The map order (music, companion, lyric) gives exactly that.
    std::vector<HandsetFile> doomed;
    for (const auto& [key, file] : on_handset) {
      if (!in_folder.contains(key)) doomed.push_back(file);
    }
    for (const HandsetFile& file : doomed) {
      auto it = on_handset.find(KeyOf(file.kind, file.name));
      if (it == on_handset.end()) continue;  // already gone with an earlier deletion
      SyncStep step;
      step.action = SyncAction::kDelete;
      step.kind = file.kind;
      step.handset_name = file.name;
      step.display_name = HandsetNameForDisplay(file.name);
      step.handset_size = file.size;
      plan.steps.push_back(std::move(step));
      ++plan.files_to_delete;
      // FilesRemovedByDelete includes the file itself, so its own key is erased too. Erased
      // companions that the folder still has then plan as fresh uploads.
      for (const HandsetFile& gone : FilesRemovedByDelete(file.kind, file.name)) {
        on_handset.erase(KeyOf(gone.kind, gone.name));
      }
    }
  }

  for (const LocalFile& file : local.files) {
    auto there = on_handset.find(KeyOf(file.kind, file.handset_name));
    // Up to date needs the same key and the exact size; any other copy that is found goes to
    // TransferStep.
    if (there != on_handset.end() && there->second.size == file.size) {
      plan.up_to_date.push_back(file.relative);
      continue;
    }
    SyncStep step = TransferStep(file, there == on_handset.end() ? nullptr : &there->second);
    ++plan.files_to_send;
    plan.bytes_to_send += step.bytes_to_send();
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

bool CanResumeUpload(ContentKind kind, std::string_view handset_name) {
  if (kind == ContentKind::kLyric) return false;
  return handset_name.find(".dcf") != std::string_view::npos ||
         handset_name.find(".mlf") != std::string_view::npos;
}

std::vector<HandsetFile> FilesRemovedByDelete(ContentKind kind, std::string_view name) {
  // The companion is always listed, even when deleting a companion itself (x.mlf yields two
  // entries). The lyric entry is added only when the extension starts with dcf.
  std::vector<HandsetFile> removed{{kind, std::string(name), 0}};
  removed.push_back({ContentKind::kCompanion, wire::CompanionFileName(name), 0});
  if (ExtensionStartsWith(name, "dcf")) {
    removed.push_back({ContentKind::kLyric, wire::LyricFileName(name), 0});
  }
  return removed;
}

const char* SyncActionName(SyncAction action) {
  switch (action) {
    case SyncAction::kDelete:
      return "delete";
    case SyncAction::kUpload:
      return "upload";
    case SyncAction::kResume:
      return "resume";
    case SyncAction::kReplace:
      return "replace";
  }
  return "";
}

}  // namespace pcsync
