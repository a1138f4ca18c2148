/*
 * Registers `playlist`, which either reads the handset's playlist or replaces it with a local
 * file, depending on `--upload`. Both paths share one session, opened after an interrupt guard is
 * set up. Text crosses the line in the handset's code page: patterns and uploads are converted
 * into it, and playlist lines are converted out of it to UTF-8.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/code_page.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/progress.h"
#include "tools/pcsync/status_meaning.h"
#include "tools/pcsync/upload_commands.h"

namespace pcsync {
namespace {

// An empty `upload` selects reading, and `raw` only has meaning with `upload`.
struct PlaylistOptions {
  std::string patterns;
  std::string upload;
  bool raw = false;
};

// A handset line for a person: the code page converted to UTF-8, or the bytes as they are when
// they do not convert.
std::string ForPerson(const std::string& text) {
  // Conversion goes through UTF-16, from the code page to UTF-16 and then to UTF-8. If either step
  // fails, the original bytes are kept.
  std::u16string wide;
  std::string utf8;
  if (platform::Ok(platform::MultiByteToUtf16(text, &wide)) &&
      platform::Ok(platform::Utf16ToUtf8(wide, &utf8))) {
    return utf8;
  }
  return text;
}

// Failures map to exit codes as follows: unconvertible patterns give a usage error, no reply gives
// the client's error, a refusal gives the failure status, and an unparsable answer gives a
// connection error.
int ShowPlaylist(SyncClient& client, const std::string& patterns) {
  std::string list;
  if (!ToHandsetText(patterns, &list)) {
    PrintError("the patterns cannot be written in the handset's code page");
    return kExitUsage;
  }
  std::optional<Reply> reply = client.Call(wire::kCommandPlaylistQuery, TextPayload(list));
  if (!reply) return ReportClientError(client);
  if (!reply->ok()) {
    PrintError("the handset refused the playlist read: " +
               StatusMeaning(wire::kCommandPlaylistQuery, reply->status) + " (status " +
               std::to_string(reply->status) + ")");
    return kExitFailureStatus;
  }
  std::optional<PlaylistAnswer> answer = ReadPlaylistAnswer(reply->payload);
  if (!answer) {
    PrintError("the playlist answer is malformed");
    return kExitConnection;
  }
  if (JsonOutput()) {
    JsonObject out = StatusJson(wire::kCommandPlaylistQuery, reply->status);
    out["count"] = answer->count;
    out["version"] = answer->version;
    out["lines"] = JsonObject::array();
    // Each line is converted on its own, so one line that does not convert does not affect the
    // others.
    for (const std::string& line : answer->lines) out["lines"].push_back(ForPerson(line));
    PrintJson(out);
  } else {
    for (const std::string& line : answer->lines) std::printf("%s\n", ForPerson(line).c_str());
  }
  return kExitOk;
}

// Reads the whole file, converts it unless `raw` is set, and uploads it with a progress display.
// The upload outcome is then mapped to an exit code.
int SendPlaylist(SyncClient& client, const PlaylistOptions& o) {
  std::ifstream in(o.upload, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // Reading to the end sets eof, which is fine. A file that failed to open or read sets failbit
  // without eof and is rejected.
  if (!in.good() && !in.eof()) {
    PrintError("cannot read " + o.upload);
    return kExitUsage;
  }
  std::string handset_bytes = bytes;
  if (!o.raw && !ToHandsetText(bytes, &handset_bytes)) {
    PrintError(o.upload +
               " is not UTF-8 text the handset's code page can hold (use --raw to send its "
               "bytes as they are)");
    return kExitUsage;
  }
  // Progress counts the bytes actually sent, which are the converted ones.
  Progress progress("playlist", handset_bytes.size());
  UploadOutcome outcome = UploadPlaylist(client, handset_bytes, &progress);
  progress.Finish(outcome.result == UploadResult::kDone ? "done" : outcome.message);
  // JSON is printed only for a finished or refused upload. The other outcomes leave their report
  // to the error paths below.
  if (JsonOutput() &&
      (outcome.result == UploadResult::kDone || outcome.result == UploadResult::kRefused)) {
    const bool done = outcome.result == UploadResult::kDone;
    // On success the status is attributed to the playlist-piece command. A refusal keeps the
    // command and status that the handset refused.
    JsonObject j = done ? StatusJson(wire::kCommandPlaylistPiece, wire::kStatusSuccess)
                        : StatusJson(outcome.command, outcome.status);
    j["bytes"] = outcome.sent;
    PrintJson(j);
  }
  switch (outcome.result) {
    case UploadResult::kDone:
      return kExitOk;
    case UploadResult::kRefused:
      PrintError("the handset refused the playlist: " + outcome.message + " (status " +
                 std::to_string(outcome.status) + ")");
      return kExitFailureStatus;
    case UploadResult::kInterrupted:
      return kExitInterrupted;
    case UploadResult::kConnection:
      return ReportClientError(client);
    // Any other result is printed with its message and treated as a usage error.
    default:
      PrintError(outcome.message);
      return kExitUsage;
  }
}

}  // namespace

void AddPlaylistCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* playlist = app.add_subcommand(
      "playlist", "Print the handset's playlist, regenerated from its music folders (0x1001)");
  auto o = std::make_shared<PlaylistOptions>();
  playlist->add_option("PATTERNS", o->patterns,
                       "extension patterns, each \"*EXT;\", e.g. \"*.dcf;*.mlf;\" (default: all)");
  CLI::Option* upload = playlist->add_option(
      "--upload", o->upload, "replace the playlist with this file instead (0x401, 0x1004)");
  // `needs(upload)` makes CLI11 reject `--raw` given without `--upload`.
  playlist->add_flag("--raw", o->raw, "with --upload: send the file's bytes without converting")
      ->needs(upload);
  playlist->footer(
      "Lines print as UTF-8; an uploaded file is UTF-8 text converted to the handset's code page. "
      "The handset regenerates the playlist at each read, replacing an uploaded one.");
  playlist->callback([&options, o] {
    // The guard lives for the whole session, covering both the read and the upload.
    InterruptGuard guard;
    SyncClient client;
    if (int code = OpenSession(options, &client); code != kExitOk) throw CLI::RuntimeError(code);
    int code = o->upload.empty() ? ShowPlaylist(client, o->patterns) : SendPlaylist(client, *o);
    code = CloseSession(options, &client, code);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
