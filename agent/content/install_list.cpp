/*
 * Builds install-list lines, appends them to the list file, checks the ".mob" lines of the list
 * and deletes the list on commit. RegisterNewContent sends a new file to this list or to the
 * playlist by an exact MIME match. StartNewInstallList empties the same file that AddInstallEntry
 * appends to. CommitInstallList reads the whole file into memory, checks it with
 * IsInstallListWellFormed, and deletes it only after the check passes.
 */
#include "agent/content/install_list.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "agent/content/file_access.h"
#include "agent/content/playlist.h"

namespace agent {
namespace {

constexpr std::array<std::string_view, 3> kApplicationTypes = {
    "application/x-wipi-app", "application/x-gnex-sgs", "application/x-wipi-jar"};

// MIME type, storage and the three zero fields, then the folder: five ":" before the ">".
constexpr long kMinFieldSeparators = 5;

// A line without ".mob" passes unexamined, and the search is case sensitive. For
// "<a:0:0:0:0:/x>g.mob" there are five ":" before the ">", so it passes. Colons after the ">" are
// never counted.
bool IsLineWellFormed(std::string_view line) {
  if (line.find(".mob") == std::string_view::npos) return true;
  size_t gt = line.find('>');
  if (!line.starts_with('<') || gt == std::string_view::npos) return false;
  return std::count(line.begin(), line.begin() + static_cast<long>(gt), ':') >= kMinFieldSeparators;
}

}  // namespace

bool IsApplicationType(std::string_view type) {
  return std::find(kApplicationTypes.begin(), kApplicationTypes.end(), type) !=
         kApplicationTypes.end();
}

// For "Apps/b.sgs" on storage 1 the folder is "Apps" and the name "b.sgs", which gives
// "<application/x-gnex-sgs:1:0:0:0:Apps>b.sgs\n". Only "/" splits the path. A path without one
// gives an empty folder and the whole path as the name.
std::string InstallListLine(std::string_view mime_type, int storage_index, std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  std::string line = "<";
  line += mime_type;
  line += ":" + std::to_string(storage_index) + ":0:0:0:";
  line += folder;
  line += ">";
  line += FileNameOfPath(path);
  line += "\n";
  return line;
}

// Only a failed open gives -1. The result of the write is not checked.
int AddInstallEntry(std::string_view mime_type, int storage_index, std::string_view path) {
  FileHandle file = FileOpen(kInstallListPath, OpenMode::kAppend);
  if (!file) return -1;
  std::string line = InstallListLine(mime_type, storage_index, path);
  FileWrite(file, line.data(), line.size());
  FileClose(file);
  return 0;
}

// Opening in create mode and closing at once leaves the list empty, as this file's test checks
// after entries were added.
bool StartNewInstallList() {
  FileHandle file = FileOpen(kInstallListPath, OpenMode::kCreate);
  if (!file) return false;
  FileClose(file);
  return true;
}

void RegisterNewContent(std::string_view category, int storage_index, std::string_view path) {
  if (IsApplicationType(category)) {
    AddInstallEntry(category, storage_index, path);
  } else {
    AddPlaylistEntry(category, storage_index, path);
  }
}

// Only lines that end with a line feed are checked, so text after the last one passes. An empty
// text passes too.
bool IsInstallListWellFormed(std::string_view text) {
  for (size_t start = 0, lf = text.find('\n'); lf != std::string_view::npos;
       start = lf + 1, lf = text.find('\n', start)) {
    if (!IsLineWellFormed(text.substr(start, lf - start))) return false;
  }
  return true;
}

int32_t CommitInstallList(const Request&) {
  int64_t size = FileSizeOf(kInstallListPath);
  // A missing list and an empty list both stop here, before any buffer is allocated.
  if (size <= 0) return kStatusFailure;
  std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(size)]);
  if (!text) return kStatusFailure;
  FileHandle file = FileOpen(kInstallListPath, OpenMode::kRead);
  if (!file) return kStatusFailure;
  size_t read = FileRead(file, text.get(), static_cast<size_t>(size));
  FileClose(file);
  // A read shorter than the measured size fails the commit, so a partial list is never checked and
  // then deleted.
  if (read != static_cast<size_t>(size)) return kStatusFailure;
  if (!IsInstallListWellFormed(std::string_view(text.get(), read))) return kStatusFailure;
  // A list that stays would be committed again by the installer: say so.
  return DeletePath(kInstallListPath) == 0 ? kStatusSuccess : kStatusFailure;
}

}  // namespace agent
