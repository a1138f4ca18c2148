/*
 * Adds get, which reads a whole handset file into memory through DownloadFile and then writes it
 * to a local file or standard output. The progress display is made on the first callback, once the
 * total is known. The session is closed before the bytes are written, so a write failure gives
 * kExitUsage. A refusal is reported through a Reply built for the command that refused.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "tools/pcsync/file_commands.h"
#include "tools/pcsync/file_download.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/progress.h"

namespace pcsync {
namespace {

struct GetOptions {
  std::string path;
  std::string output;  // "-": standard output
};

// The last name of a handset path, where the file lands without -o.
std::string LastName(const std::string& path) {
  // Both separators count. "\\Windows\\playlist.lst" gives "playlist.lst", and a path ending in a
  // separator gives "".
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool WriteOutput(const std::string& output, const std::vector<uint8_t>& data) {
  if (output == "-") {
    // A short write or a failed flush both count as failure.
    return std::fwrite(data.data(), 1, data.size(), stdout) == data.size() &&
           std::fflush(stdout) == 0;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Flush returns the stream, which tests false if opening or writing failed.
  return static_cast<bool>(out.flush());
}

int RunGet(const CommonOptions& options, const GetOptions& o) {
  const std::string path = HandsetTextOrExit(o.path, "path");
  const std::string output = o.output.empty() ? LastName(o.path) : o.output;
  if (output.empty()) {
    PrintError("no output file name; give one with -o");
    // Reached when the path ends in a separator and no -o was given.
    return kExitUsage;
  }
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) return code;
  std::optional<Progress> progress;
  Download download;
  const bool read = DownloadFile(client, path, &download, [&](uint64_t done, uint64_t total) {
    if (!progress) progress.emplace(LastName(o.path), total);
    // Advance takes an increment: the callback's running total minus what progress has already
    // counted.
    progress->Advance(done - progress->done());
  });
  if (!read) {
    if (progress) progress->Finish(download.error);
    PrintError(download.error);
    return CloseSession(options, &client, kExitConnection);
  }
  if (download.status != wire::kStatusSuccess) {
    if (progress) progress->Finish("refused");
    // The size query answers for a file that is not there; the read for one that is.
    const uint16_t command =
        download.status == -20 ? wire::kCommandFileSize : wire::kCommandReadFile;
    Reply refusal;
    refusal.command = command;
    refusal.status = download.status;
    return CloseSession(options, &client, ReportStatus(refusal, o.path));
  }
  if (progress) progress->Finish("done");
  // Closed before writing, so the handset is free even when the local write fails.
  int code = CloseSession(options, &client, kExitOk);
  if (!WriteOutput(output, download.data)) {
    PrintError("cannot write " + output);
    return kExitUsage;
  }
  // With output to standard output the file's bytes are there, so no JSON document follows.
  if (JsonOutput() && output != "-") {
    JsonObject j = StatusJson(wire::kCommandReadFile, wire::kStatusSuccess);
    j["subject"] = o.path;
    j["bytes"] = download.data.size();
    j["output"] = output;
    PrintJson(j);
  }
  return code;
}

}  // namespace

void AddGetCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* get = app.add_subcommand(
      "get", "Read a whole handset file to the PC (0x1202 for its size, then 0x1200 and 0x701)");
  // Shared so that the parsed values outlive this function and reach the callback.
  auto o = std::make_shared<GetOptions>();
  get->add_option("PATH", o->path, "handset path, e.g. \\Windows\\playlist.lst")->required();
  get->add_option("-o,--output", o->output,
                  "local file to write (default: the handset file's name here; - for stdout)");
  get->footer(
      "The handset holds the whole file in memory while it is read; a file it cannot hold is "
      "refused with status -15. Status -20: no such file; -21: it does not open. Output \"-\" "
      "writes the file's bytes to standard output, and --json then prints no document.");
  get->callback([&options, o] {
    if (int code = RunGet(options, *o); code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
