// Results of the platform layer. errno and library failures are mapped to these once, at the edge
// (see errno_result.h); callers above the platform branch on them and never see errno.
#pragma once

namespace platform {

enum class Result : int {
  kOk = 0,
  kNotFound = -1,       // no such file, folder, key, value or window
  kExists = -2,         // the target already exists
  kAccessDenied = -3,   // permission, or a path that would leave the handset
  kNoSpace = -4,        // the storage is full
  kInvalid = -5,        // malformed input: bad bytes, bad name, bad mode
  kTooLong = -6,        // does not fit the caller's capacity or the path limit
  kIsDirectory = -7,    // a folder where a file was wanted
  kNotDirectory = -8,   // a file where a folder was wanted
  kIoError = -9,        // any other failure of the host
  kTimedOut = -10,      // a wait ran out
  kTruncated = -11,     // the result was cut to fit (the cut text is still delivered)
  kNoMemory = -12,      // an allocation failed
};

inline bool Ok(Result r) { return r == Result::kOk; }

// A short English name for messages ("not found").
const char* ResultName(Result r);

}  // namespace platform
