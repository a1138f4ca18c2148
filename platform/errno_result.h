// The one place where errno becomes a platform result.
#pragma once

#include "platform/result.h"

namespace platform {

Result ResultFromErrno(int error_number);

}  // namespace platform
