/*
 * Runs a sync against the handset. RunSync asks for the storage room, fits the local names to it,
 * reads the handset's copies through ReadHandsetState, builds the plan and shows it through
 * on_plan. Then, unless this is a dry run, it walks the plan's steps through a Runner. The Runner
 * deletes or uploads one step at a time, recording counts and errors in the shared SyncReport and
 * feeding the progress display. Each step ends as done, failed, interrupted or connection lost,
 * and only the last two stop the loop. Afterwards the playlist is read back into the report. A
 * nullopt status from any handset call means the session broke.
 */
#include "tools/pcsync/sync_run.h"

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "agent/protocol/wire/names.h"
#include "tools/pcsync/common_options.h"
#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/sync_progress.h"

namespace pcsync {
namespace {

// The largest number of bytes sent in one SendPiece call.
constexpr size_t kMaxPiece = 40950;
// Local reads go in parts so that a slow disk gives the keeper a chance between them.
constexpr size_t kReadPart = 8190;

// kFailed lets the loop go on to the next step; kInterrupted and kConnectionLost end the run.
enum class StepResult { kDone, kFailed, kInterrupted, kConnectionLost };

// Holds references to the run's keeper, options and report. Transfer uses progress, so progress
// must be set before any upload step runs.
struct Runner {
  SessionKeeper& keeper;
  const SyncOptions& options;
  SyncReport& report;
  SyncProgress* progress = nullptr;

  StepResult ConnectionLost() {
    report.connection_error = keeper.client().error();
    // A Ctrl-C typed at a terminal also reaches an agent that pcsync started, which may then
    // close the connection first: the person still asked for the stop.
    return InterruptRequested() ? StepResult::kInterrupted : StepResult::kConnectionLost;
  }

  // Records where the stop left this file, so the report can say how much is already on the
  // handset. on_handset counts from the file's start, including any resumed offset.
  StepResult Interrupted(const SyncStep& step, uint64_t on_handset) {
    report.interrupted_file = step.display_name;
    report.interrupted_on_handset = on_handset;
    report.interrupted_size = step.local_size;
    return StepResult::kInterrupted;
  }

  void Fail(const SyncStep& step, uint16_t command, int16_t status) {
    report.errors.push_back({step.display_name, command, status, StatusMeaning(command, status)});
  }

  void FailLocally(const SyncStep& step, std::string meaning) {
    report.errors.push_back({step.display_name, 0, 0, std::move(meaning)});
  }

  // A nullopt status means no reply came. Any non-success status is the handset refusing this one
  // file, so the run can go on to the next step.
  StepResult Delete(const SyncStep& step) {
    std::optional<int16_t> status =
        DeleteContent(keeper, options.storage, step.kind, step.handset_name);
    if (!status) return ConnectionLost();
    if (*status != wire::kStatusSuccess) {
      Fail(step, wire::kCommandDelete, *status);
      return StepResult::kFailed;
    }
    ++report.files_deleted;
    return StepResult::kDone;
  }

  // Reads up to `count` bytes, asking the keeper between parts.
  bool ReadPiece(std::ifstream& in, std::vector<uint8_t>* piece, size_t count) {
    // The piece is sized to count first, so on success it holds exactly count bytes. A short read
    // or a failed KeepAlive both return false; the caller tells them apart by whether the client
    // is still connected.
    piece->resize(count);
    size_t got = 0;
    while (got < count) {
      size_t part = std::min(kReadPart, count - got);
      in.read(reinterpret_cast<char*>(piece->data() + got), static_cast<std::streamsize>(part));
      if (static_cast<size_t>(in.gcount()) != part) return false;
      got += part;
      // The keeper runs after each part: a full 40950-byte piece is read as five 8190-byte parts,
      // with a KeepAlive after each one.
      if (!keeper.KeepAlive()) return false;
    }
    return true;
  }

  // A resume starts at the handset's size. With 10,000 bytes local and 4,000 on the handset,
  // offset is 4,000 and size is 6,000, the count announced to BeginUpload.
  StepResult Transfer(const SyncStep& step) {
    bool resume = step.action == SyncAction::kResume;
    uint64_t offset = resume ? step.handset_size : 0;
    uint64_t size = step.local_size - offset;
    std::ifstream in(step.local_path, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) {
      FailLocally(step, "cannot be read on the PC");
      return StepResult::kFailed;
    }
    // The name is shown only once the local file has opened and seeked, so an unreadable file is
    // never displayed as current.
    progress->StartFile(step.display_name);
    std::optional<int16_t> status = BeginUpload(
        keeper, options.storage, step.kind, step.handset_name, resume, static_cast<uint32_t>(size));
    if (!status) {
      StepResult lost = ConnectionLost();
      // If a Ctrl-C caused the break, the file is reported as interrupted at the resume offset,
      // because nothing of this upload has been sent yet.
      return lost == StepResult::kInterrupted ? Interrupted(step, offset) : lost;
    }
    if (*status != wire::kStatusSuccess) {
      // The reported command depends on which upload form applies to this kind and name.
      Fail(step,
           UsesFolderUpload(step.kind, step.handset_name) ? wire::kCommandBeginFolderUpload
                                                          : wire::kCommandBeginContentUpload,
           *status);
      return StepResult::kFailed;
    }
    uint64_t sent = 0;
    std::vector<uint8_t> piece;
    // An empty file is closed by one empty piece.
    bool first = true;
    // first makes the loop run once when size is 0, sending one empty piece. Otherwise 100,000
    // bytes go as pieces of 40950, 40950 and 18100.
    while (sent < size || first) {
      first = false;
      // Checked before each piece, so a stop lands between frames with offset + sent bytes on the
      // handset.
      if (InterruptRequested()) return Interrupted(step, offset + sent);
      size_t count = static_cast<size_t>(std::min<uint64_t>(kMaxPiece, size - sent));
      if (!ReadPiece(in, &piece, count)) {
        // A false from ReadPiece with the client disconnected is a lost session; with the client
        // still up, the local read fell short.
        if (!keeper.client().connected()) {
          StepResult lost = ConnectionLost();
          return lost == StepResult::kInterrupted ? Interrupted(step, offset + sent) : lost;
        }
        FailLocally(step, "the local file could not be read to its end (did it change?)");
        return StepResult::kFailed;
      }
      status = SendPiece(keeper, piece);
      if (!status) {
        // The piece in flight may or may not have been stored; the handset holds at least this.
        StepResult lost = ConnectionLost();
        return lost == StepResult::kInterrupted ? Interrupted(step, offset + sent) : lost;
      }
      if (*status != wire::kStatusSuccess) {
        Fail(step, wire::kCommandUploadPiece, *status);
        return StepResult::kFailed;
      }
      // The counts grow only after the handset accepted the piece, so sent never includes a piece
      // that was refused or not answered.
      sent += count;
      report.bytes_sent += count;
      progress->Advance(count);
    }
    ++report.files_sent;
    progress->FileDone();
    return StepResult::kDone;
  }
};

// Adds the file only when the handset answers success with a non-negative size. Any other status
// leaves it out without an error. A nullopt sets *broken, which stops further queries.
void AddIfPresent(SessionKeeper& keeper, int storage, ContentKind kind, const std::string& name,
                  std::vector<HandsetFile>* handset, bool* broken) {
  int64_t size = 0;
  std::optional<int16_t> status = QueryFileSize(keeper, storage, kind, name, &size);
  if (!status) {
    *broken = true;
    return;
  }
  if (*status == wire::kStatusSuccess && size >= 0) {
    handset->push_back({kind, name, static_cast<uint64_t>(size)});
  }
}

// The exit code when the session broke before the transfers began.
int SessionBroke(SessionKeeper& keeper, SyncReport* report) {
  // The client's error text is kept even for an interruption. As in ConnectionLost, a break after
  // Ctrl-C counts as an interruption.
  report->connection_error = keeper.client().error();
  if (!InterruptRequested()) return kExitConnection;
  report->interrupted = true;
  return kExitInterrupted;
}

}  // namespace

bool ReadHandsetState(SessionKeeper& keeper, const LocalMusic& local, const SyncOptions& options,
                      std::vector<HandsetFile>* handset) {
  handset->clear();
  bool broken = false;
  // Keys are folded handset names, so the same file named by a local file and by the playlist in a
  // different case is queried only once.
  std::set<std::pair<ContentKind, std::u16string>> asked;
  auto ask = [&](ContentKind kind, const std::string& name) {
    // After a break, every further ask returns at once without a query.
    if (broken || !asked.emplace(kind, HandsetNameKey(name)).second) return;
    AddIfPresent(keeper, options.storage, kind, name, handset, &broken);
  };
  for (const LocalFile& file : local.files) ask(file.kind, file.handset_name);
  // Handset-only files matter only for deletion, so the playlist is read just then. From it come
  // the music on this storage and the companion and lyric names that music may have.
  if (options.delete_missing) {
    std::vector<PlaylistEntry> playlist;
    std::optional<int16_t> status = ReadPlaylist(keeper, &playlist);
    if (!status) return false;
    for (const PlaylistEntry& entry : playlist) {
      if (entry.name.empty() || entry.storage != options.storage ||
          entry.category != ContentCategory(ContentKind::kMusic)) {
        continue;
      }
      ask(ContentKind::kMusic, entry.name);
      ask(ContentKind::kCompanion, wire::CompanionFileName(entry.name));
      ask(ContentKind::kLyric, wire::LyricFileName(entry.name));
    }
  }
  return !broken;
}

int RunSync(SessionKeeper& keeper, LocalMusic local, const SyncOptions& options, SyncReport* report,
            const std::function<void(const SyncReport&)>& on_plan) {
  report->storage = options.storage;
  report->dry_run = options.dry_run;
  std::optional<int16_t> status = QueryStorageRoom(keeper, options.storage, &report->room);
  if (!status) return SessionBroke(keeper, report);
  // A card with total_bytes 0 is taken as no card and fails the sync before planning; storage 0 is
  // not checked this way.
  if (options.storage != 0 && report->room.total_bytes == 0) {
    report->errors.push_back(
        {StorageName(options.storage), 0, 0, "the handset has no storage card"});
    return kExitFailureStatus;
  }
  // Names must be assigned before reading handset state, because the queries use each file's
  // handset_name.
  AssignHandsetNames(&local, report->room.name_room);
  std::vector<HandsetFile> handset;
  if (!ReadHandsetState(keeper, local, options, &handset)) return SessionBroke(keeper, report);
  report->plan = BuildSyncPlan(local, handset, options.delete_missing);
  // on_plan runs before the dry-run return, so a dry run still shows its plan.
  if (on_plan) on_plan(*report);
  if (options.dry_run) return kExitOk;

  // With show_progress off, the display gets a null stream and writes nothing.
  SyncProgress display(report->plan.files_to_send, report->plan.bytes_to_send,
                       options.show_progress ? stderr : nullptr);
  SyncProgress* progress = &display;
  Runner runner{keeper, options, *report, progress};
  StepResult last = StepResult::kDone;
  for (const SyncStep& step : report->plan.steps) {
    // Checked before each step as well, so a Ctrl-C between files leaves interrupted_file empty.
    if (InterruptRequested()) {
      last = StepResult::kInterrupted;
      break;
    }
    last = step.action == SyncAction::kDelete ? runner.Delete(step) : runner.Transfer(step);
    if (last == StepResult::kInterrupted || last == StepResult::kConnectionLost) break;
    // Every failed path pushed an error, so errors.back() is this step's error; it is printed
    // above the progress line at once.
    if (last == StepResult::kFailed) progress->Note(ErrorLine(report->errors.back()));
  }
  if (last == StepResult::kInterrupted) {
    report->interrupted = true;
    progress->Finish("interrupted");
    return kExitInterrupted;
  }
  if (last == StepResult::kConnectionLost) {
    progress->Finish("connection lost");
    return kExitConnection;
  }
  // The display is closed before the playlist read, so its summary line is complete before the
  // caller prints anything else.
  progress->Finish(report->errors.empty() ? "done" : "done with errors");
  std::vector<PlaylistEntry> playlist;
  status = ReadPlaylist(keeper, &playlist);
  if (!status) {
    report->connection_error = keeper.client().error();
    return kExitConnection;
  }
  // A refused playlist read becomes one more error, which makes the exit code kExitFailureStatus
  // even when every file went through.
  if (*status == wire::kStatusSuccess) {
    report->playlist_read = true;
    report->playlist = std::move(playlist);
  } else {
    report->errors.push_back({"playlist", wire::kCommandPlaylistQuery, *status,
                              StatusMeaning(wire::kCommandPlaylistQuery, *status)});
  }
  return report->errors.empty() ? kExitOk : kExitFailureStatus;
}

}  // namespace pcsync
