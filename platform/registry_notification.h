// Registry change notifications delivered to a window: when the bits `mask` of a number value
// change (in any process of the handset), message `id` with the given first parameter is posted
// to the window. A value appearing or disappearing counts as a change from or to 0. Destroying
// the notification stops it; no message is posted after the destructor returns. Null when the
// watch cannot be made (no handset). Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/registry.h"
#include "platform/window.h"

namespace platform {

inline constexpr uint32_t kAnyBit = 0xFFFFFFFF;

std::unique_ptr<RegistryWatch> NotifyWindowOfRegistryChange(RegistryRoot root, std::string_view key,
                                                            std::string_view name,
                                                            WindowHandle window, uint32_t id,
                                                            uintptr_t first,
                                                            uint32_t mask = kAnyBit);

}  // namespace platform
