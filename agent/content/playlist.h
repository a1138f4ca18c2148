// The handset's playlist, "\Windows\playlist.lst": one line per music file of the music folders
// of both storages, which the handset's other programs read to find the music. Lines are
// multibyte text ending with a single line feed:
//   <MULTIMEDIA/MOD:STORAGE:0:0:0:TITLE>NAME
// where NAME is the file name and TITLE the name without its last "." and what follows.
// Rewrites (removal, rebuild) are written beside the playlist and renamed over it, so other
// programs see the old playlist or the new one and never a half-written one. Receive thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace agent {

inline constexpr std::string_view kPlaylistPath = "\\Windows\\playlist.lst";
// The rewrite is built here and renamed over the playlist.
inline constexpr std::string_view kPlaylistRewritePath = "\\Windows\\playlist.lst_";
inline constexpr std::string_view kMusicCategory = "MULTIMEDIA/MOD";
// Lines are read back with a buffer of this size (a line is at most 519 bytes).
inline constexpr size_t kPlaylistLineBuffer = 520;

// The text after the last "/" of a path (the whole path without one).
std::string_view FileNameOfPath(std::string_view path);
// A file name without its last "." and what follows (the whole name without one).
std::string_view TitleOfName(std::string_view name);

// The playlist line of the music file at `path` (a folder, "/" and a name), line feed included.
std::string PlaylistLine(int storage_index, std::string_view path);

// Appends the line of `path` when `category` is exactly "MULTIMEDIA/MOD"; anything else is not
// music and adds nothing (0). -1 when the playlist cannot be opened.
int AddPlaylistEntry(std::string_view category, int storage_index, std::string_view path);

// Removes the lines of one file, keeping every other line in order. 0, or -2 when the playlist
// cannot be read or the rewrite cannot be made (the playlist is then unchanged).
int RemovePlaylistEntries(std::string_view category, int storage_index, std::string_view path);

// Regenerates the playlist from the music folders of storage 0 and, when a card is present,
// storage 1 (only files that sniff as music). Returns the playlist's size in bytes plus one; no
// music leaves no playlist (size 0, result 1). On a failure the old playlist stays.
size_t RebuildPlaylist();

// The lines of the playlist that match `patterns`, each once, in order, at most capacity - 1
// bytes of whole lines. `patterns` is a list of "*EXT;" entries, for example "*.dcf;*.mlf;"; a
// line matches when it contains any EXT; "*.*;" anywhere or an empty list selects every line.
std::string ReadPlaylistFiltered(std::string_view patterns, size_t capacity);

}  // namespace agent
