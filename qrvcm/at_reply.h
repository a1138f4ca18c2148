// The carrier's AT dialogue with the handset's modem: the four commands, the tags their replies
// carry, and the reading of a reply. A reply is 8-bit text; every reader here takes the text with
// its length and never looks past it. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qrvcm/include/qrvcm.h"

namespace qrvcm {

// A command as sent (no terminator is added) and the tag before its value in the reply.
struct AtCommand {
  std::string_view command;
  std::string_view tag;
};

inline constexpr AtCommand kDialCommand{"AT*QRV*DIAL\r", "*QRV*DIAL:"};
inline constexpr AtCommand kLocationCommand{"AT*QRV*LOCATION\r", "*QRV*LOCATION:"};
inline constexpr AtCommand kLevelCommand{"AT*QRV*LEVEL=0\r", "*QRV*LEVEL:"};
inline constexpr AtCommand kPingCommand{"AT*QRV*PING\r\n", "*QRV*PONG:"};

// Every good reply holds this somewhere.
inline constexpr std::string_view kReplyOk = "\r\nOK\r\n";

// Where the value starts (just after the tag) when the reply holds both kReplyOk and the tag,
// each anywhere and without regard to ASCII letter case; nullopt otherwise.
std::optional<size_t> FindReplyValue(std::string_view reply, std::string_view tag);

// The subscriber number of a dial reply's value: the first token (after white space, up to the
// next white space or the end) with only its decimal digits kept, then brought to the carrier's
// 11 digits: a shorter number starting with "0" gets a "0" after its third digit (one of fewer
// than 3 digits stays as it is), any other shorter one a "0" in front; 11 or more stay as they
// are, however many.
std::string SubscriberNumber(std::string_view value);

// The five numbers of a location reply's value (SID, NID, RegZone and BaseID each ended by ",",
// PilotPn by "\r"; each may have white space and a sign before its digits). Each field is written
// to *location as soon as its delimiter is found, so a reply cut short leaves the fields before
// the cut written. False when a delimiter does not follow its number.
bool ParseLocation(std::string_view value, QrvLocation* location);

// The number between the first and the second "," of `text`, white space at both ends ignored
// (a level reply's value, or the telephony library's signal text). False when either comma is
// missing.
bool ParseLevelField(std::string_view text, int32_t* value);

// The bars shown for a received signal in dBm: 7 at -74 and above, one less for every 5 dB
// below, 0 below -104.
uint32_t MapSignalLevel(int32_t dbm);

// The network time in `text` ("0,YYYYMMDDhhmmss", or a ping reply's value): after the first ","
// year (4 characters), month, day, hour, minute and second (2 each), each read as decimal digits
// after any white space. A field the text does not reach, or one without digits, is 0; day of
// week and milliseconds are 0. False, and *time untouched, when `text` has no ",".
bool ParseTimeText(std::string_view text, QrvSystemTime* time);

}  // namespace qrvcm
