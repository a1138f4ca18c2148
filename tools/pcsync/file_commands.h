// The pcsync commands that manage and query files already on the handset: `rm`, `mv`, `get`,
// `du`, `size`, `ids`, `stat` and `rm-map`, each in its own cmd_<name>.cpp, and what they share:
// one request in its own session, and the options that name a content file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/pcsync/common_options.h"
#include "tools/pcsync/content_requests.h"

namespace CLI {
class App;
}

namespace pcsync {

void AddRmCommand(CLI::App& app, CommonOptions& options);
void AddMvCommand(CLI::App& app, CommonOptions& options);
void AddGetCommand(CLI::App& app, CommonOptions& options);
void AddDuCommand(CLI::App& app, CommonOptions& options);
void AddSizeCommand(CLI::App& app, CommonOptions& options);
void AddIdsCommand(CLI::App& app, CommonOptions& options);
void AddStatCommand(CLI::App& app, CommonOptions& options);
void AddRmMapCommand(CLI::App& app, CommonOptions& options);

// Adds --PREFIXcategory and --PREFIXstorage to `command`, filling `file`.
void AddContentOptions(CLI::App* command, ContentRef* file, const std::string& prefix = "");

// Converts text given on the command line to the handset's code page; on failure prints why
// (naming `what`) and throws CLI::RuntimeError(kExitUsage).
std::string HandsetTextOrExit(const std::string& utf8, const char* what);

// The descriptor of `file` whose name is still UTF-8 from the command line; on failure prints
// why and throws CLI::RuntimeError(kExitUsage).
std::vector<uint8_t> DescriptorPayloadOrExit(const ContentRef& file);

// How a content file is named in messages: "song.dcf on storage 1 (MULTIMEDIA/MOD)".
std::string DescribeContent(const ContentRef& file);

// Opens a session, sends one request, lets `report` print the answer and choose the exit code,
// then says goodbye. Throws CLI::RuntimeError with any exit code but kExitOk.
void RunSingleRequest(const CommonOptions& options, uint16_t command,
                      const std::vector<uint8_t>& payload,
                      const std::function<int(const Reply&)>& report);

// The report of a status-only answer about `subject` (a file, a path): "ok", or
// "SUBJECT: what the status means (status N)" on standard error; JSON with --json.
// kExitOk or kExitFailureStatus.
int ReportStatus(const Reply& reply, const std::string& subject);

// The report of a size answer (0x1201, 0x1202) about `subject`: the number of bytes, or
// "SUBJECT: what the status means (status N)" on standard error; JSON with --json.
int ReportSize(const Reply& reply, const std::string& subject);

}  // namespace pcsync
