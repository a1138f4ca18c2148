// What a status of the handset means for the command it answered, in words for a person
// ("no such file on the handset"). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace pcsync {

std::string StatusMeaning(uint16_t command, int16_t status);

}  // namespace pcsync
