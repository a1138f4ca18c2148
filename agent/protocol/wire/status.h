// The status values the agent puts into a reply's `status` field, written once for both sides.
// -1 is success; 0 answers a command the agent does not know; every other value is negative and
// its exact sense depends on the command (StatusMeaning gives the general one). Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace wire {

inline constexpr int16_t kStatusUnknownCommand = 0;
inline constexpr int16_t kStatusSuccess = -1;
inline constexpr int16_t kStatusFailure = -2;
inline constexpr int16_t kStatusBadMagic = -10;        // the bytes did not start with 0x16
inline constexpr int16_t kStatusNotContentName = -11;  // 0x1011: neither ".dcf" nor ".mlf"
inline constexpr int16_t kStatusEmptyQuery = -12;      // empty text, or no such folder
inline constexpr int16_t kStatusBadChecksum = -13;
inline constexpr int16_t kStatusNoSpace = -14;        // not enough free space on the storage
inline constexpr int16_t kStatusNoMemory = -15;       // the agent cannot hold the result
inline constexpr int16_t kStatusNoSize = -20;         // no such file
inline constexpr int16_t kStatusCannotOpen = -21;     // cannot open, or cannot create, the file
inline constexpr int16_t kStatusOverrun = -22;        // past the announced size, or not written
inline constexpr int16_t kStatusNoUpload = -23;       // a piece while no upload is open
inline constexpr int16_t kStatusLyricCategory = -25;  // 0x1011: lyric files go through 0x1013

// The general meaning of `status` in words ("the frame's checksum was wrong"); empty for a value
// the agent never sends.
std::string_view StatusMeaning(int32_t status);

}  // namespace wire
