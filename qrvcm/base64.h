// Base64 with the standard alphabet and "=" padding. The carrier library stores the subscriber
// number this way ("DeviceMinNo"), and the portal library reads it back and keeps its login the
// same way; both compile this one file. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace base64 {

// Encodes bytes: four characters for every three bytes, the last group padded with "=".
std::string Encode(std::string_view bytes);

// Decodes text: characters outside the alphabet are skipped, the first "=" ends the text, and
// bits that do not complete a byte are dropped. Never fails.
std::string Decode(std::string_view text);

}  // namespace base64
