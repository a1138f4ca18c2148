/*
 * Turns each status value of status.h into a sentence giving its general meaning. The switch
 * covers the 14 constants once each and returns an empty view for any other value.
 */
#include "agent/protocol/wire/status.h"

namespace wire {

std::string_view StatusMeaning(int32_t status) {
  // The int16_t constants convert exactly to int32_t, so any value outside the 16-bit range falls
  // to the default.
  switch (status) {
    case kStatusUnknownCommand:
      return "the handset does not know the command";
    case kStatusSuccess:
      return "done";
    case kStatusFailure:
      return "the command failed";
    case kStatusBadMagic:
      return "the frame did not start with the frame magic";
    case kStatusNotContentName:
      return "the name holds neither \".dcf\" nor \".mlf\"";
    case kStatusEmptyQuery:
      return "an empty text, or no folder for it";
    case kStatusBadChecksum:
      return "the frame's checksum was wrong";
    case kStatusNoSpace:
      return "not enough free space on the storage";
    case kStatusNoMemory:
      return "the handset has no memory for the answer";
    case kStatusNoSize:
      return "no such file on the handset";
    case kStatusCannotOpen:
      return "the file cannot be opened or created";
    case kStatusOverrun:
      return "the data ran past the announced size or could not be written";
    case kStatusNoUpload:
      return "no upload is open";
    case kStatusLyricCategory:
      return "lyric files cannot be begun with 0x1011";
    default:
      // A default-constructed string_view is empty, so a caller can test empty() to tell a value
      // the agent never sends from a known one.
      return {};
  }
}

}  // namespace wire
