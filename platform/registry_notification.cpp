/*
 * Wraps WatchRegistryNumber: the callback captures window, id and first by value and ignores the
 * new value, so each masked change posts the same message with a zero second parameter.
 */
#include "platform/registry_notification.h"

#include "platform/message_queue.h"

namespace platform {

std::unique_ptr<RegistryWatch> NotifyWindowOfRegistryChange(RegistryRoot root, std::string_view key,
                                                            std::string_view name,
                                                            WindowHandle window, uint32_t id,
                                                            uintptr_t first, uint32_t mask) {
  return WatchRegistryNumber(root, key, name, mask, [window, id, first](uint32_t) {
    PostWindowMessage(window, id, first, 0);
  });
}

}  // namespace platform
