/*
 * Reads and writes HANDSET_ROOT/power.ini. Reading parses it line by line into a PowerStatus that
 * starts at its defaults, so a missing file or a missing key keeps the default. Writing renders
 * both fields and hands the whole text to ReplaceFileText.
 */
#include "platform/power_status.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/handset_root.h"
#include "platform/replace_file.h"
#include "platform/text_trim.h"

namespace platform {
namespace {

bool ParseByte(const std::string& text, uint8_t* out) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Accepts only plain decimal digits with nothing after them: "12x", "-1", "" and "256" all fail,
  // and *out is then left unchanged.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 255) {
    return false;
  }
  *out = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

std::string PowerStatusFile() { return HandsetRoot() + "/power.ini"; }

Result ReadPowerStatus(PowerStatus* status, std::string* error) {
  if (HandsetRoot().empty()) return Result::kNotFound;
  PowerStatus read;
  std::ifstream in(PowerStatusFile());
  std::string line;
  while (in && std::getline(in, line)) {
    // Everything after the first ';' is a comment. Section headers of any name are skipped, so a
    // key counts in whatever section it sits, and a repeated key keeps its last value.
    std::string text = TrimmedText(line.substr(0, line.find(';')));
    if (text.empty() || text.front() == '[') continue;
    size_t equals = text.find('=');
    std::string key = TrimmedText(text.substr(0, equals));
    // A known key on a line without '=' gets an empty value, and so fails to parse.
    std::string value =
        equals == std::string::npos ? std::string() : TrimmedText(text.substr(equals + 1));
    uint8_t* field = key == "battery_flag"   ? &read.battery_flag
                     : key == "life_percent" ? &read.life_percent
                                             : nullptr;
    if (field == nullptr) continue;  // unknown keys are ignored
    bool ok = ParseByte(value, field);
    if (ok && field == &read.life_percent) ok = *field <= 100 || *field == kBatteryUnknown;
    if (!ok) {
      if (error != nullptr) {
        *error = PowerStatusFile() + ": " + key + ": expected " +
                 (key == "life_percent" ? "0 to 100 or 255" : "a number from 0 to 255") +
                 ", got \"" + value + "\"";
      }
      // *status is left untouched on any malformed line.
      return Result::kInvalid;
    }
  }
  *status = read;
  return Result::kOk;
}

Result WritePowerStatus(const PowerStatus& status) {
  if (HandsetRoot().empty()) return Result::kNotFound;
  std::ostringstream text;
  // unsigned{} makes the uint8_t fields print as numbers instead of as characters.
  text << "; The handset's power status; handsetctl power changes it.\n[power]\n"
       << "battery_flag = " << unsigned{status.battery_flag} << "\n"
       << "life_percent = " << unsigned{status.life_percent} << "\n";
  return Ok(ReplaceFileText(PowerStatusFile(), text.str())) ? Result::kOk : Result::kIoError;
}

}  // namespace platform
