#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/code_page.h"
#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/progress.h"
#include "tools/pcsync/upload_commands.h"

namespace pcsync {
namespace {

struct PlaylistOptions {
  std::string patterns;
  std::string upload;
  bool raw = false;
};

// A handset line for a person: the code page converted to UTF-8, or the bytes as they are when
// they do not convert.
std::string ForPerson(const std::string& text) {
  std::u16string wide;
  std::string utf8;
  if (platform::Ok(platform::MultiByteToUtf16(text, &wide)) &&
      platform::Ok(platform::Utf16ToUtf8(wide, &utf8))) {
    return utf8;
  }
  return text;
}

int ShowPlaylist(const CommonOptions& options, SyncClient& client, const std::string& patterns) {
  std::string list;
  if (!ToHandsetText(patterns, &list)) {
    std::fprintf(stderr, "error: the patterns cannot be written in the handset's code page\n");
    return kExitUsage;
  }
  std::optional<Reply> reply = client.Call(kPlaylistQueryCommand, TextPayload(list));
  if (!reply) return ReportClientError(client);
  if (!reply->ok()) {
    std::fprintf(stderr, "error: the handset refused the playlist read (status %d)\n",
                 reply->status);
    return kExitFailureStatus;
  }
  std::optional<PlaylistAnswer> answer = ReadPlaylistAnswer(reply->payload);
  if (!answer) {
    std::fprintf(stderr, "error: the playlist answer is malformed\n");
    return kExitConnection;
  }
  if (options.json) {
    nlohmann::json lines = nlohmann::json::array();
    for (const std::string& line : answer->lines) lines.push_back(ForPerson(line));
    nlohmann::json out = {{"count", answer->count}, {"version", answer->version}, {"lines", lines}};
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  } else {
    for (const std::string& line : answer->lines) std::printf("%s\n", ForPerson(line).c_str());
  }
  return kExitOk;
}

int SendPlaylist(SyncClient& client, const PlaylistOptions& o) {
  std::ifstream in(o.upload, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "error: cannot read %s\n", o.upload.c_str());
    return kExitUsage;
  }
  std::string handset_bytes = bytes;
  if (!o.raw && !ToHandsetText(bytes, &handset_bytes)) {
    std::fprintf(stderr,
                 "error: %s is not UTF-8 text the handset's code page can hold (use --raw to "
                 "send its bytes as they are)\n",
                 o.upload.c_str());
    return kExitUsage;
  }
  Progress progress("playlist", handset_bytes.size());
  UploadOutcome outcome = UploadPlaylist(client, handset_bytes, &progress);
  progress.Finish(outcome.result == UploadResult::kDone ? "done" : outcome.message);
  switch (outcome.result) {
    case UploadResult::kDone:
      return kExitOk;
    case UploadResult::kRefused:
      std::fprintf(stderr, "error: the handset refused the playlist (status %d): %s\n",
                   outcome.status, outcome.message.c_str());
      return kExitFailureStatus;
    case UploadResult::kInterrupted:
      return kExitInterrupted;
    case UploadResult::kConnection:
      return ReportClientError(client);
    default:
      std::fprintf(stderr, "error: %s\n", outcome.message.c_str());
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
  playlist->add_flag("--raw", o->raw, "with --upload: send the file's bytes without converting")
      ->needs(upload);
  playlist->footer(
      "Lines print as UTF-8; an uploaded file is UTF-8 text converted to the handset's code page. "
      "The handset regenerates the playlist at each read, replacing an uploaded one.");
  playlist->callback([&options, o] {
    InterruptGuard guard;
    SyncClient client;
    if (int code = OpenSession(options, &client); code != kExitOk) throw CLI::RuntimeError(code);
    int code =
        o->upload.empty() ? ShowPlaylist(options, client, o->patterns) : SendPlaylist(client, *o);
    code = CloseSession(options, &client, code);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
