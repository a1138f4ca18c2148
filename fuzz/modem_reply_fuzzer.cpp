// The readers of the modem's replies on arbitrary replies of up to 1023 bytes (what one read of
// the command channel holds): the tag search, the subscriber number, the five location numbers,
// the level field and the network time. None may read past the reply; the number keeps only
// digits and is never shorter than the digits it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qrvcm/at_reply.h"

namespace {

size_t Digits(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += (c >= '0' && c <= '9') ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1023) size = 1023;
  // A copy of exactly the reply's bytes, so ASan sees any read past its end.
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const std::string_view reply(copy);

  for (const qrvcm::AtCommand& command :
       {qrvcm::kDialCommand, qrvcm::kLocationCommand, qrvcm::kLevelCommand,
        qrvcm::kPingCommand}) {
    const std::optional<size_t> at = qrvcm::FindReplyValue(reply, command.tag);
    if (at && *at > reply.size()) __builtin_trap();
  }

  // Every reader also on the whole text, as if it were a value.
  const std::string number = qrvcm::SubscriberNumber(reply);
  if (Digits(number) != number.size()) __builtin_trap();

  QrvLocation location{};
  qrvcm::ParseLocation(reply, &location);

  int32_t level = 0;
  if (qrvcm::ParseLevelField(reply, &level)) qrvcm::MapSignalLevel(level);

  QrvSystemTime time{};
  QrvSystemTime untouched{};
  untouched.year = 0xBEEF;
  time = untouched;
  if (!qrvcm::ParseTimeText(reply, &time)) {
    if (time.year != 0xBEEF) __builtin_trap();  // a failed read leaves the record as it was
  } else if (time.day_of_week != 0 || time.milliseconds != 0) {
    __builtin_trap();
  }
  return 0;
}
