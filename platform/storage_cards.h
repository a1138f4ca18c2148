// The storage cards mounted in the handset. The emulated handset mounts the folders named in
// device.ini [storage] cards that exist under fs/; each card is known by that folder name. Safe
// to call from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

// The folder names of the mounted cards, in the order device.ini lists them; kNotFound (and an
// empty list) when no card is mounted.
Result ListMountedCards(std::vector<std::u16string>* names);

}  // namespace platform
