// Host files of the handset that other processes read while they change (run/foreground, the
// power and phone settings, the radio state, ...): written beside the target under a name no
// other writer uses and renamed over it, so a reader sees the old text or the new, never a part.
// Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Replaces the file at `path` (a host path) with `text`; on failure the old file stays and no
// temporary is left.
Result ReplaceFileText(const std::string& path, std::string_view text);

}  // namespace platform
