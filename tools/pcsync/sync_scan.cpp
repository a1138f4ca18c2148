/*
 * Builds LocalMusic from a folder in two passes. The first lists the folder itself and collects
 * any subfolders named "lyr" in any ASCII case. The second lists each of those, treating every
 * .dcf there as a lyric; other subfolders are not entered. Consider picks each file's kind from
 * its extension, and for a .dcf outside lyr from its header, and moves unreadable or oversized
 * files to skipped. AssignHandsetNames then converts the names and drops clashes, using
 * HandsetNameKey, which the runner also uses to compare names.
 */
#include "tools/pcsync/sync_scan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

#include "platform/code_page.h"
#include "platform/name_case.h"
#include "tools/pcsync/sync_names.h"

namespace pcsync {
namespace {

namespace fs = std::filesystem;

// The handset decides what a .dcf holds from a type text in its first 20 bytes.
constexpr size_t kTypeHeaderBytes = 20;
constexpr std::string_view kLyricType = "binary/x-lyric";

// Only A to Z are folded, so the bytes of UTF-8 names pass unchanged.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Extension(const std::string& name) {
  // Takes the text after the last dot: "Song.DCF" gives "dcf", and a name with no dot gives "".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : LowerAscii(name.substr(dot + 1));
}

// A file that cannot be opened reads zero bytes and so counts as music. gcount limits the search
// to the bytes actually read.
bool HeaderNamesLyric(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char header[kTypeHeaderBytes] = {};
  in.read(header, sizeof header);
  std::string_view text(header, static_cast<size_t>(in.gcount()));
  return text.find(kLyricType) != std::string_view::npos;
}

// Adds one directory entry if it is music; `in_lyric_folder` makes every .dcf a lyric file.
void Consider(const fs::directory_entry& entry, const std::string& prefix, bool in_lyric_folder,
              LocalMusic* music) {
  std::string name = entry.path().filename().string();
  std::string relative = prefix + name;
  std::error_code ec;
  // The error_code form keeps a broken entry from throwing; such an entry is passed over silently,
  // not listed as skipped.
  if (!entry.is_regular_file(ec)) return;
  std::string extension = Extension(name);
  LocalFile file;
  if (extension == "dcf") {
    file.kind = in_lyric_folder || HeaderNamesLyric(entry.path()) ? ContentKind::kLyric
                                                                  : ContentKind::kMusic;
  } else if (extension == "mlf" && !in_lyric_folder) {
    file.kind = ContentKind::kCompanion;
  } else {
    return;
  }
  uintmax_t size = entry.file_size(ec);
  if (ec) {
    music->skipped.push_back({relative, "cannot be read: " + ec.message()});
    return;
  }
  // kMaxHandsetFileSize is the largest signed 32-bit value, so a file of 2,147,483,647 bytes is
  // kept and one of 2,147,483,648 is skipped.
  if (size > kMaxHandsetFileSize) {
    music->skipped.push_back({relative, "larger than the handset's limit of 2 GiB less 1 byte"});
    return;
  }
  file.relative = std::move(relative);
  file.path = entry.path().string();
  file.size = size;
  music->files.push_back(std::move(file));
}

bool ScanOne(const fs::path& folder, const std::string& prefix, bool lyric_folder,
             LocalMusic* music, std::vector<fs::path>* lyric_folders, std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    *error = folder.string() + ": " + ec.message();
    return false;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      *error = folder.string() + ": " + ec.message();
      return false;
    }
    std::error_code dir_ec;
    if (it->is_directory(dir_ec)) {
      // lyric_folders is null in the second pass, so lyr folders nested inside lyr are not
      // gathered.
      if (lyric_folders && LowerAscii(it->path().filename().string()) == "lyr") {
        lyric_folders->push_back(it->path());
      }
      continue;
    }
    Consider(*it, prefix, lyric_folder, music);
  }
  return true;
}

}  // namespace

const char* ContentCategory(ContentKind kind) {
  switch (kind) {
    case ContentKind::kMusic:
      return "MULTIMEDIA/MOD";
    case ContentKind::kCompanion:
      return "MULTIMEDIA/MLF";
    case ContentKind::kLyric:
      return "MULTIMEDIA/LYR";
  }
  return "";
}

const char* ContentKindName(ContentKind kind) {
  switch (kind) {
    case ContentKind::kMusic:
      return "music";
    case ContentKind::kCompanion:
      return "companion";
    case ContentKind::kLyric:
      return "lyric";
  }
  return "";
}

bool ScanMusicFolder(const std::string& folder, LocalMusic* music, std::string* error) {
  music->files.clear();
  music->skipped.clear();
  std::vector<fs::path> lyric_folders;
  if (!ScanOne(folder, "", false, music, &lyric_folders, error)) return false;
  for (const fs::path& lyr : lyric_folders) {
    // Files found under lyr get the folder's own spelling plus "/" at the front of their relative
    // names, such as "lyr/".
    if (!ScanOne(lyr, lyr.filename().string() + "/", true, music, nullptr, error)) return false;
  }
  // Both lists are sorted by relative name, so the output does not depend on the order in which
  // the file system lists entries.
  auto by_name = [](const auto& a, const auto& b) { return a.relative < b.relative; };
  std::sort(music->files.begin(), music->files.end(), by_name);
  std::sort(music->skipped.begin(), music->skipped.end(), by_name);
  return true;
}

void AssignHandsetNames(LocalMusic* music, int name_room) {
  std::vector<LocalFile> kept;
  // Music and companions share the music folder; lyric files have a folder of their own.
  std::map<std::pair<bool, std::u16string>, std::string> owners;
  for (LocalFile& file : music->files) {
    // rfind gives npos for a name with no slash, and npos + 1 wraps to 0, so the whole name is
    // used.
    std::string name = file.relative.substr(file.relative.rfind('/') + 1);
    HandsetName converted = ToHandsetName(name, name_room);
    if (!converted.ok()) {
      music->skipped.push_back({file.relative, converted.detail});
      continue;
    }
    // The bool puts lyric files in their own namespace, so a lyric may share a name with a music
    // file. On a clash, the file that comes earlier in files is kept.
    auto key = std::make_pair(file.kind == ContentKind::kLyric, HandsetNameKey(converted.bytes));
    auto owner = owners.find(key);
    if (owner != owners.end()) {
      music->skipped.push_back(
          {file.relative, "same handset file as " + owner->second + " (names ignore case there)"});
      continue;
    }
    owners.emplace(key, file.relative);
    file.handset_name = std::move(converted.bytes);
    kept.push_back(std::move(file));
  }
  music->files = std::move(kept);
}

std::u16string HandsetNameKey(std::string_view handset_name) {
  std::u16string wide;
  if (!platform::Ok(platform::MultiByteToUtf16(handset_name, &wide))) {
    // Bytes the code page does not know: compare them as they are.
    wide.assign(handset_name.begin(), handset_name.end());
  }
  // Each unit is case-folded, so names that differ only in case give the same key.
  for (char16_t& unit : wide) unit = platform::FoldCase(unit);
  return wide;
}

}  // namespace pcsync
