// The telephony library's WIPI record on arbitrary 80-byte records: its three texts as the
// carrier library takes them (a length byte, a field of fixed size, a NUL ending the text), then
// the readers they go to: the signal level field, the network time and the subscriber number
// widened to UTF-16. No text may reach past its field or the record; a failed time read leaves
// the caller's record as it was.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "qrvcm/at_reply.h"
#include "qrvcm/modem_text.h"
#include "qrvcm/telephony.h"

namespace {

using Record = std::array<uint8_t, qrvcm::kWipiRecordBytes>;

// The text must lie inside its field, right after its length byte.
std::string_view CheckedText(const Record& record, size_t length_at, size_t field) {
  const std::string_view text = qrvcm::WipiRecordText(record, length_at, field);
  const auto* first = reinterpret_cast<const char*>(record.data() + length_at + 1);
  if (!text.empty() && text.data() != first) __builtin_trap();
  if (text.size() > field || text.size() > record[length_at]) __builtin_trap();
  if (text.find('\0') != std::string_view::npos) __builtin_trap();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Record record{};
  std::memcpy(record.data(), data, std::min(size, record.size()));

  const std::string_view signal =
      CheckedText(record, qrvcm::kWipiSignalLengthAt, qrvcm::kWipiSignalField);
  int32_t level = 0;
  qrvcm::ParseLevelField(signal, &level);

  const std::string_view time_text =
      CheckedText(record, qrvcm::kWipiTimeLengthAt, qrvcm::kWipiTimeField);
  QrvSystemTime time{};
  time.year = 0xBEEF;
  if (!qrvcm::ParseTimeText(time_text, &time) && time.year != 0xBEEF) __builtin_trap();

  // The MIN's copy keeps a byte of its field for the terminator.
  const std::string_view min =
      CheckedText(record, qrvcm::kWipiMinLengthAt, qrvcm::kWipiMinField - 1);
  // Code page 949 makes one unit of a lead and trail byte, never more units than bytes.
  if (qrvcm::WidenModemText(min).size() > min.size()) __builtin_trap();
  return 0;
}
