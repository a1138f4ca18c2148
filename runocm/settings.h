// The registry keys of the portal library and the shared key's values it reads and writes.
// Every access goes through the four routines of qrvcm/settings_registry.h (the same file is
// compiled into this library): each opens the key, does one thing and closes it; the root is
// always the local-machine hive.
#pragma once

#include <string_view>

#include "qrvcm/settings_registry.h"

namespace runocm {

using qrvcm::kLM;
using qrvcm::ReadNumber;
using qrvcm::ReadText;
using qrvcm::WriteNumber;
using qrvcm::WriteText;

// The carrier library's key, which both libraries share (the registry ignores case).
inline constexpr std::string_view kSharedKey = "SOFTWARE\\Norvel\\QRVCM";
// This library's own settings, which only it reads.
inline constexpr std::string_view kPortalKey = "SOFTWARE\\RUNOCM";

}  // namespace runocm
