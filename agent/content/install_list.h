// The install list, "\installfiles.tmp": one line per application file uploaded during an
// installation, which the handset's installer takes over when the PC commits it (0x1015). Lines
// are multibyte text ending with a single line feed:
//   <MIME:STORAGE:0:0:0:FOLDER>NAME
// where FOLDER is the file's path up to its last "/" and NAME what follows. A 0x1013 with the
// new-list flag empties it. Also the one place that decides whether a new file is registered in
// the install list or in the playlist. Receive thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "agent/protocol/command_handler.h"

namespace agent {

inline constexpr std::string_view kInstallListPath = "\\installfiles.tmp";

// Whether `type` is one of the application MIME types ("application/x-wipi-app",
// "application/x-gnex-sgs", "application/x-wipi-jar"), compared exactly.
bool IsApplicationType(std::string_view type);

// The install-list line of the file at `path`, line feed included.
std::string InstallListLine(std::string_view mime_type, int storage_index, std::string_view path);

// Appends the line of `path`; 0, or -1 when the list cannot be opened.
int AddInstallEntry(std::string_view mime_type, int storage_index, std::string_view path);

// Creates the install list empty; false when it cannot be created.
bool StartNewInstallList();

// Registers a file just created by an upload or a move: an application file gets its
// install-list line, anything else its playlist line (which only music gets). Failures to open
// either list are not reported: the file itself is in place.
void RegisterNewContent(std::string_view category, int storage_index, std::string_view path);

// Whether an install list's text may be committed: every whole line (ending with a line feed)
// that names a ".mob" file begins with "<", holds a ">" and at least five ":" before it.
bool IsInstallListWellFormed(std::string_view text);

// 0x1015: checks the install list and deletes it. -1 done; -2 when it is missing, empty,
// unreadable or holds a malformed ".mob" line (the list is then kept).
int32_t CommitInstallList(const Request& request);

}  // namespace agent
