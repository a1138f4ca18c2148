// Registry change notifications delivered to a window: when a number value changes (in any
// process of the handset), message `id` with the given first parameter is posted to the window.
// Destroying the notification stops it. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/registry.h"
#include "platform/window.h"

namespace platform {

std::unique_ptr<RegistryWatch> NotifyWindowOfRegistryChange(RegistryRoot root, std::string_view key,
                                                            std::string_view name,
                                                            WindowHandle window, uint32_t id,
                                                            uintptr_t first);

}  // namespace platform
