#include "agent/content/playlist.h"

#include <string>
#include <vector>

#include "agent/content/device_info_capacity.h"
#include "agent/content/file_access.h"
#include "agent/content/storage_locations.h"
#include "platform/code_page.h"
#include "platform/handset_files.h"

namespace agent {
namespace {

// Bytes after the "<CATEGORY:STORAGE" prefix up to the title: ":0:0:0:".
constexpr size_t kZeroFieldsLength = 7;

bool WriteAll(const FileHandle& file, std::string_view text) {
  return FileWrite(file, text.data(), text.size()) == text.size();
}

// Closes `rewrite` and renames it over the playlist; on any failure the rewrite is deleted and
// the playlist stays as it was.
bool ReplacePlaylistWith(FileHandle& rewrite) {
  bool flushed = platform::Ok(rewrite->Flush());
  FileClose(rewrite);
  if (flushed && ReplaceFile(kPlaylistRewritePath, kPlaylistPath) == 0) return true;
  DeletePath(kPlaylistRewritePath);
  return false;
}

bool IsLineOfFile(std::string_view line, std::string_view prefix, std::string_view title,
                  std::string_view name) {
  if (!line.starts_with(prefix)) return false;
  size_t title_at = prefix.size() + kZeroFieldsLength;
  if (line.size() < title_at || !line.substr(title_at).starts_with(title)) return false;
  size_t gt = line.find('>');
  return gt == std::string_view::npos || line.substr(gt + 1).starts_with(name);
}

// Appends the lines of the music files in one storage's music folder to `out`; false when a
// write fails. The folder is resolved once and each file's first bytes read by its name there.
bool AppendMusicOfStorage(int storage_index, const FileHandle& out, size_t* lines) {
  std::string folder = ResolveContentFolder(kMusicCategory, storage_index, "dcf");
  std::u16string folder16;
  if (folder.empty() || !ToPlatformPath(folder, &folder16)) return true;
  std::vector<platform::HandsetFileHead> files;
  if (!platform::Ok(
          platform::ReadHandsetFileHeads(folder16, u"*.*", kContentTypeHeadBytes, &files))) {
    return true;
  }
  char name[kMaxPathLength + 1];
  for (const platform::HandsetFileHead& file : files) {
    if (ContentTypeOfHead(file.head) != 1) continue;
    size_t written = 0;
    if (!platform::Ok(platform::Utf16ToMultiByte(file.name, name, sizeof name, &written))) {
      continue;  // not expressible in the code page, or too long for a path
    }
    std::string path = folder + "/" + std::string(name, written);
    if (path.size() > kMaxPathLength) continue;
    if (!WriteAll(out, PlaylistLine(storage_index, path))) return false;
    ++*lines;
  }
  return true;
}

// The patterns of a "*EXT;" list: the text after each entry's "*" up to its ";", so that
// "*.dcf;" and "*.jpeg;" both work. Text after the last ";" is not a pattern.
std::vector<std::string_view> SplitPatterns(std::string_view list) {
  std::vector<std::string_view> patterns;
  size_t start = 0;
  for (size_t semi = list.find(';'); semi != std::string_view::npos;
       start = semi + 1, semi = list.find(';', start)) {
    std::string_view entry = list.substr(start, semi - start);
    size_t star = entry.find('*');
    if (star != std::string_view::npos) entry.remove_prefix(star + 1);
    if (!entry.empty()) patterns.push_back(entry);  // an empty pattern names nothing
  }
  return patterns;
}

bool MatchesAny(std::string_view line, const std::vector<std::string_view>& patterns) {
  for (std::string_view p : patterns) {
    if (line.find(p) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string_view FileNameOfPath(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view TitleOfName(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string PlaylistLine(int storage_index, std::string_view path) {
  std::string_view name = FileNameOfPath(path);
  std::string line = "<";
  line += kMusicCategory;
  line += ":" + std::to_string(storage_index) + ":0:0:0:";
  line += TitleOfName(name);
  line += ">";
  line += name;
  line += "\n";
  return line;
}

int AddPlaylistEntry(std::string_view category, int storage_index, std::string_view path) {
  if (category != kMusicCategory) return 0;
  FileHandle file = FileOpen(kPlaylistPath, OpenMode::kAppend);
  if (!file) return -1;
  WriteAll(file, PlaylistLine(storage_index, path));
  FileClose(file);
  return 0;
}

int RemovePlaylistEntries(std::string_view category, int storage_index, std::string_view path) {
  FileHandle playlist = FileOpen(kPlaylistPath, OpenMode::kRead);
  if (!playlist) return -2;
  FileHandle rewrite = FileOpen(kPlaylistRewritePath, OpenMode::kCreate);
  if (!rewrite) return -2;
  std::string prefix = "<" + std::string(category) + ":" + std::to_string(storage_index);
  std::string_view name = FileNameOfPath(path);
  std::string_view title = TitleOfName(name);
  char line[kPlaylistLineBuffer];
  bool ok = true;
  while (ok && FileReadLine(playlist, line, sizeof line)) {
    std::string_view text(line);
    if (!IsLineOfFile(text, prefix, title, name)) ok = WriteAll(rewrite, text);
  }
  FileClose(playlist);
  if (!ok) {
    FileClose(rewrite);
    DeletePath(kPlaylistRewritePath);
    return -2;
  }
  return ReplacePlaylistWith(rewrite) ? 0 : -2;
}

size_t RebuildPlaylist() {
  FileHandle rewrite = FileOpen(kPlaylistRewritePath, OpenMode::kCreate);
  if (!rewrite) {
    int64_t old_size = FileSizeOf(kPlaylistPath);
    return old_size > 0 ? static_cast<size_t>(old_size) + 1 : 1;
  }
  size_t lines = 0;
  bool ok = AppendMusicOfStorage(0, rewrite, &lines);
  if (ok && GetStorageTotalUnits(1) != 0) ok = AppendMusicOfStorage(1, rewrite, &lines);
  if (ok && lines == 0) {
    // No music anywhere: the playlist is not kept as an empty file.
    FileClose(rewrite);
    DeletePath(kPlaylistRewritePath);
    DeletePath(kPlaylistPath);
  } else if (ok) {
    ReplacePlaylistWith(rewrite);
  } else {
    FileClose(rewrite);
    DeletePath(kPlaylistRewritePath);
  }
  int64_t size = FileSizeOf(kPlaylistPath);
  return size > 0 ? static_cast<size_t>(size) + 1 : 1;
}

std::string ReadPlaylistFiltered(std::string_view patterns, size_t capacity) {
  std::string text;
  FileHandle playlist = FileOpen(kPlaylistPath, OpenMode::kRead);
  if (!playlist || capacity == 0) return text;
  bool every_line = patterns.empty() || patterns.find("*.*;") != std::string_view::npos;
  std::vector<std::string_view> list = SplitPatterns(patterns);
  char line[kPlaylistLineBuffer];
  while (FileReadLine(playlist, line, sizeof line)) {
    std::string_view l(line);
    if (!every_line && !MatchesAny(l, list)) continue;
    if (text.size() + l.size() > capacity - 1) break;
    text += l;
  }
  FileClose(playlist);
  return text;
}

}  // namespace agent
