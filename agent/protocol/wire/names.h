// The names both sides derive from a content file's name, and the categories and MIME type the
// commands carry. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace wire {

inline constexpr std::string_view kMusicCategory = "MULTIMEDIA/MOD";
inline constexpr std::string_view kCompanionCategory = "MULTIMEDIA/MLF";
inline constexpr std::string_view kLyricCategory = "MULTIMEDIA/LYR";
// 0x1005 deletes only files of this type.
inline constexpr std::string_view kMapDataMimeType = "application/vnd.qrv.mapdata";

// The lyric companion: the second and third characters become "l" and "r" (A12345.dcf gives
// Alr345.dcf). A name shorter than three characters is returned unchanged.
std::string LyricFileName(std::string_view name);

// The ".mlf" companion: everything from the last "." replaced by ".mlf" (".mlf" appended when
// the name has no dot).
std::string CompanionFileName(std::string_view name);

}  // namespace wire
