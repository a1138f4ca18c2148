// The carrier's user-agent header: a run of fixed-width codes (carrier, service, device, vendor,
// browser, screen), part of the subscriber number and the base-station location. The pieces
// here are pure; CDataConnection::ComposeUserAgentHeader (user_agent_header.cpp) puts them
// together from the registry and the channel.
#pragma once

#include <string>
#include <string_view>

#include "qrvcm/include/qrvcm.h"

namespace qrvcm {

// The header holds at most 255 units; longer text is cut there.
inline constexpr size_t kHeaderUnits = 255;

// The carrier code chosen by the start of the subscriber number ("QRV" when nothing matches).
std::u16string_view CarrierCode(std::u16string_view min);

// The subscriber number without its first three digits, a "0" put in as the fourth digit first
// when the number has fewer than 11; "0" for a number of fewer than 3 units.
std::u16string SubscriberPart(std::u16string_view min);

// ";NID;RegZone;BaseID;PilotPn;SID" when all five are non-zero, else ";;;;;".
std::u16string LocationPart(const QrvLocation& location);

}  // namespace qrvcm
