// The music a local folder holds, as `pcsync sync` sees it: music files (*.dcf), their ".mlf"
// companions (*.mlf) and lyric files (*.dcf in the folder's "lyr" subfolder, or any *.dcf whose
// header names "binary/x-lyric"), each with the name the handset will store. Other files and
// other subfolders are not music and are passed over silently. Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pcsync {

// The handset's content categories for the files a sync moves.
enum class ContentKind { kMusic, kCompanion, kLyric };

// "MULTIMEDIA/MOD", "MULTIMEDIA/MLF", "MULTIMEDIA/LYR".
const char* ContentCategory(ContentKind kind);
// "music", "companion", "lyric".
const char* ContentKindName(ContentKind kind);

// The handset's size field is a signed 32-bit number.
constexpr uint64_t kMaxHandsetFileSize = 0x7FFFFFFF;

struct LocalFile {
  std::string relative;  // under the synced folder, UTF-8, "/"-separated ("lyr/Alr345.dcf")
  std::string path;      // as opened on the PC
  ContentKind kind = ContentKind::kMusic;
  uint64_t size = 0;
  std::string handset_name;  // in the handset's code page; set by AssignHandsetNames
};

struct SkippedFile {
  std::string relative;
  std::string reason;
};

struct LocalMusic {
  std::vector<LocalFile> files;  // sorted by relative name
  std::vector<SkippedFile> skipped;
};

// Reads the folder. False (with *error naming the folder) when it cannot be listed; files that
// cannot be read or are too large for the handset go to `skipped`.
bool ScanMusicFolder(const std::string& folder, LocalMusic* music, std::string* error);

// Converts every name to the handset's code page (see sync_names.h) and moves the files whose
// names the handset cannot hold, or that would land on the same handset file as an earlier one
// (handset names ignore case), to `skipped`.
void AssignHandsetNames(LocalMusic* music, int name_room);

// A handset name folded for comparison the way the handset's file system compares names.
std::u16string HandsetNameKey(std::string_view handset_name);

}  // namespace pcsync
