#include "qrvcm/at_reply.h"

#include <algorithm>
#include <limits>

namespace qrvcm {
namespace {

// White space as the C library's isspace knows it in the "C" locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t FindIgnoringCase(std::string_view text, std::string_view wanted) {
  auto same = [](char a, char b) { return LowerAscii(a) == LowerAscii(b); };
  auto it = std::search(text.begin(), text.end(), wanted.begin(), wanted.end(), same);
  return it == text.end() && !wanted.empty() ? std::string_view::npos
                                             : static_cast<size_t>(it - text.begin());
}

std::string_view SkipSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = SkipSpace(text);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal number with an optional sign, read as far as its digits go; `*rest` is what follows
// them. Values beyond 64 bits saturate rather than overflow.
int64_t ReadSigned(std::string_view text, std::string_view* rest) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10 - 10;
  while (!text.empty() && IsDigit(text.front())) {
    if (value < kLimit) value = value * 10 + (text.front() - '0');
    text.remove_prefix(1);
  }
  if (rest != nullptr) *rest = text;
  return negative ? -value : value;
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<size_t> FindReplyValue(std::string_view reply, std::string_view tag) {
  if (FindIgnoringCase(reply, kReplyOk) == std::string_view::npos) return std::nullopt;
  size_t at = FindIgnoringCase(reply, tag);
  if (at == std::string_view::npos) return std::nullopt;
  return at + tag.size();
}

std::string SubscriberNumber(std::string_view value) {
  value = SkipSpace(value);
  std::string digits;
  for (char c : value) {
    if (IsSpace(c)) break;
    if (IsDigit(c)) digits += c;
  }
  constexpr size_t kCarrierDigits = 11;
  if (digits.size() < kCarrierDigits) {
    if (digits.starts_with('0')) {
      // The area code gains a "0" after its third digit; a number too short to have a third
      // digit has nowhere to put it.
      if (digits.size() >= 3) digits.insert(3, 1, '0');
    } else {
      digits.insert(0, 1, '0');
    }
  }
  return digits;
}

bool ParseLocation(std::string_view value, QrvLocation* location) {
  uint32_t* const fields[] = {&location->sid, &location->nid, &location->reg_zone,
                              &location->base_id, &location->pilot_pn};
  constexpr char kDelimiters[] = {',', ',', ',', ',', '\r'};
  std::string_view rest = SkipSpace(value);
  for (size_t i = 0; i < std::size(fields); ++i) {
    std::string_view after;
    // An unsigned field takes a negative number modulo 2^32, as the C library's reading does.
    int64_t number = ReadSigned(SkipSpace(rest), &after);
    if (after.empty() || after.front() != kDelimiters[i]) return false;
    *fields[i] = static_cast<uint32_t>(static_cast<uint64_t>(number));
    rest = after.substr(1);
  }
  return true;
}

bool ParseLevelField(std::string_view text, int32_t* value) {
  size_t first = text.find(',');
  if (first == std::string_view::npos) return false;
  size_t second = text.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  *value = ClampToInt32(ReadSigned(Trim(text.substr(first + 1, second - first - 1)), nullptr));
  return true;
}

uint32_t MapSignalLevel(int32_t dbm) {
  constexpr int32_t kFloors[] = {-74, -79, -84, -89, -94, -99, -104};
  uint32_t level = 7;
  for (int32_t floor : kFloors) {
    if (dbm >= floor) return level;
    --level;
  }
  return 0;
}

bool ParseTimeText(std::string_view text, QrvSystemTime* time) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  std::string_view digits = text.substr(comma + 1, 14);
  // Each field reads only its own characters, and only those the text has.
  auto field = [&digits](size_t at, size_t width) -> uint16_t {
    if (at >= digits.size()) return 0;
    std::string_view part = SkipSpace(digits.substr(at, width));
    uint16_t value = 0;
    for (char c : part) {
      if (!IsDigit(c)) break;
      value = static_cast<uint16_t>(value * 10 + (c - '0'));
    }
    return value;
  };
  *time = QrvSystemTime{};
  time->year = field(0, 4);
  time->month = field(4, 2);
  time->day = field(6, 2);
  time->hour = field(8, 2);
  time->minute = field(10, 2);
  time->second = field(12, 2);
  return true;
}

}  // namespace qrvcm
