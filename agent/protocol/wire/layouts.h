// The request and reply layouts of the sync commands: field offsets and sizes in bytes, all
// little-endian (coding.h), text fields in the handset's code page ending with a zero byte.
// docs/protocol.md shows each layout as a table. Pure; any thread.
#pragma once

#include <cstddef>

namespace wire {

// 0x701 request: s32 end offset, s32 start offset.
inline constexpr size_t kReadBackRequestSize = 8;

// Fixed records of the device information commands.
inline constexpr size_t kIdentityRecordSize = 432;           // 0x201
inline constexpr size_t kPlayerCapabilitiesRecordSize = 84;  // 0x202
inline constexpr size_t kStorageCapacityRecordSize = 40;     // 0x203

// 0x401 request: u32 size of the playlist that follows.
inline constexpr size_t kStartPlaylistUploadSize = 4;

// The content descriptor that names a file in 0x1003, 0x1002 and 0x601: u32 storage index at
// 0, category at 4, name from 68 to the end of the descriptor.
inline constexpr size_t kDescriptorCategoryOffset = 4;
inline constexpr size_t kDescriptorCategorySize = 64;
inline constexpr size_t kDescriptorNameOffset = 68;
inline constexpr size_t kDescriptorSize = 600;  // as the PC sends it, name field 532 bytes
// A request shorter than this holds no name byte and is refused with -2 (0x1003, 0x1002).
inline constexpr size_t kDescriptorMinSize = kDescriptorNameOffset + 1;  // 69

// 0x601: the source descriptor at 0, the destination's at 600.
inline constexpr size_t kMoveDestinationOffset = kDescriptorSize;
inline constexpr size_t kMoveMinSize = kMoveDestinationOffset + kDescriptorMinSize;  // 669

// 0x1002 answer: one record.
inline constexpr size_t kInfoNameSize = 260;
inline constexpr size_t kInfoSizeOffset = 260;     // s32
inline constexpr size_t kInfoStorageOffset = 264;  // u16, then 2 bytes of padding
inline constexpr size_t kContentInfoSize = 268;

// 0x1100 answer: u32 count, then zero-filled records of 64 bytes.
inline constexpr size_t kContentIdRecordSize = 64;
inline constexpr size_t kContentIdCount = 8;
inline constexpr size_t kContentIdListSize = 4 + kContentIdCount * kContentIdRecordSize;  // 516

// 0x1201 and 0x1202 answer: one s32.
inline constexpr size_t kSizeAnswerSize = 4;

// 0x1005: MIME type at 0, the enciphered path field at 64, u32 count of enciphered bytes at 324.
inline constexpr size_t kMapDataMimeSize = 64;
inline constexpr size_t kMapDataPathOffset = 64;
inline constexpr size_t kMapDataPathSize = 260;
inline constexpr size_t kMapDataCountOffset = 324;
inline constexpr size_t kMapDataRequestSize = 328;

// Begin an upload: 0x1011 reads bytes 0 to 331, 0x1013 also the rest.
//     0  260  file name
//   260   64  content category or MIME type
//   324    2  storage index
//   326    2  resume flag (only its low byte counts)
//   328    4  size of the data that follows
//   332    2  0x1013: non-zero starts a new install list
//   334    2  0x1013: reserved
//   336    2  0x1013: non-zero uses the folder at 340 instead of the category folder
//   338    2  padding
//   340  260  0x1013: target folder (may end with the payload)
inline constexpr size_t kUploadNameSize = 260;
inline constexpr size_t kUploadCategoryOffset = 260;
inline constexpr size_t kUploadCategorySize = 64;
inline constexpr size_t kUploadStorageOffset = 324;
inline constexpr size_t kUploadResumeOffset = 326;
inline constexpr size_t kUploadSizeOffset = 328;
inline constexpr size_t kUploadNewListOffset = 332;
inline constexpr size_t kUploadUseFolderOffset = 336;
inline constexpr size_t kUploadFolderOffset = 340;
inline constexpr size_t kUploadFolderSize = 260;
inline constexpr size_t kContentBeginSize = 332;  // 0x1011
inline constexpr size_t kFolderBeginSize = 340;   // 0x1013, before its folder text

}  // namespace wire
