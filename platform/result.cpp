/*
 * Gives each Result a short message name and maps errno values to Results, so errno is read in one
 * place.
 */
#include <cerrno>

#include "platform/errno_result.h"
#include "platform/result.h"

namespace platform {

// Every enumerator has a case; the trailing return covers integers cast to Result outside the
// enum.
const char* ResultName(Result r) {
  switch (r) {
    case Result::kOk: return "ok";
    case Result::kNotFound: return "not found";
    case Result::kExists: return "already exists";
    case Result::kAccessDenied: return "access denied";
    case Result::kNoSpace: return "no space left";
    case Result::kInvalid: return "invalid input";
    case Result::kTooLong: return "too long";
    case Result::kIsDirectory: return "is a folder";
    case Result::kNotDirectory: return "not a folder";
    case Result::kIoError: return "input/output error";
    case Result::kTimedOut: return "timed out";
    case Result::kTruncated: return "truncated";
    case Result::kNoMemory: return "out of memory";
  }
  return "unknown result";
}

// Several errno values fold into one Result: ENOTEMPTY counts as kExists, and ELOOP and EXDEV
// count as access denied. Zero means kOk, and any code not listed becomes kIoError.
Result ResultFromErrno(int error_number) {
  switch (error_number) {
    case 0: return Result::kOk;
    case ENOENT: return Result::kNotFound;
    case EEXIST:
    case ENOTEMPTY: return Result::kExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
    case EXDEV: return Result::kAccessDenied;
    case ENOSPC:
    case EDQUOT: return Result::kNoSpace;
    case EINVAL:
    case EILSEQ: return Result::kInvalid;
    case ENAMETOOLONG: return Result::kTooLong;
    case EISDIR: return Result::kIsDirectory;
    case ENOTDIR: return Result::kNotDirectory;
    case ETIMEDOUT: return Result::kTimedOut;
    case ENOMEM: return Result::kNoMemory;
    default: return Result::kIoError;
  }
}

}  // namespace platform
