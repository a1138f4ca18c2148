/*
 * Turns INI text into ModemSettings and back. ParseModemSettings hands the text to the inih
 * parser, whose callback OnKey passes each known key of the wanted section to SetModemSetting,
 * which parses one value into a copy and commits it only when valid. Parsing and loading work on a
 * copy of the caller's settings, so a failure anywhere leaves them as they were. ModemSettingsText
 * writes every key in a form the same parser reads back, and SaveModemSettings writes that text
 * through platform::ReplaceFileText.
 */
#include "handset/modem/modem_settings.h"

#include <ini.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/replace_file.h"
#include "platform/text_trim.h"

namespace handset {
namespace {

// from_chars must consume the whole text, so "-1x" fails on its trailing x; for an unsigned T a
// leading minus fails outright, and an out-of-range value fails through its error code.
template <typename T>
bool ParseInteger(std::string_view text, T* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ParseTruth(std::string_view text, bool* value) {
  std::string lower;
  // ASCII lower-casing only, so YES, Yes and yes are the same truth word.
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "yes" || lower == "1" || lower == "true" || lower == "on") {
    *value = true;
  } else if (lower == "no" || lower == "0" || lower == "false" || lower == "off") {
    *value = false;
  } else {
    return false;
  }
  return true;
}

// A network time is the word now or exactly fourteen digits; only the length and the digit
// characters are checked, not whether the fields make a real date.
bool IsNetworkTime(std::string_view text) {
  if (text == "now") return true;
  if (text.size() != 14) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The keys OnKey accepts; any other key in the section is skipped silently, and a key listed here
// without a branch in SetModemSetting would be reported as unknown.
bool IsModemSettingKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"subscriber",
                                               "sid",
                                               "nid",
                                               "reg_zone",
                                               "base_id",
                                               "pilot_pn",
                                               "level",
                                               "time",
                                               "lower_case",
                                               "delay_ms",
                                               "late_ok_ms",
                                               "no_cr_after_pilot_pn",
                                               "no_comma_after_time_tag",
                                               "silent",
                                               "garbage",
                                               "flood_bytes",
                                               "piece_bytes",
                                               "piece_pause_ms",
                                               "hang_up_after_bytes"};
  for (std::string_view k : kKeys) {
    if (k == key) return true;
  }
  return false;
}

// Carries the wanted section, the settings being filled and the last error message through inih's
// untyped user pointer to OnKey.
struct ParseState {
  std::string_view section;
  ModemSettings* settings;
  std::string error;
};

// inih callback: returning 1 lets parsing go on and 0 marks this line as failed, so keys of other
// sections and unknown keys are skipped while a bad value of a known key fails the parse.
int OnKey(void* user, const char* section, const char* name, const char* value) {
  auto* state = static_cast<ParseState*>(user);
  if (state->section != section || !IsModemSettingKey(name)) return 1;
  return SetModemSetting(state->settings, name, platform::TrimBlanks(value), &state->error) ? 1 : 0;
}

// Truth values are written as yes or no, which ParseTruth reads back.
std::string Text(bool value) { return value ? "yes" : "no"; }

}  // namespace

bool SetModemSetting(ModemSettings* settings, std::string_view key, std::string_view value,
                     std::string* error) {
  value = platform::TrimBlanks(value);
  // Every branch writes into this copy, which is assigned back only after its check passed.
  ModemSettings s = *settings;
  bool ok = true;
  if (key == "subscriber") {
    s.subscriber = value;
    // Any text is a subscriber except one holding a carriage return or line feed.
    ok = value.find_first_of("\r\n") == std::string_view::npos;
  } else if (key == "sid") {
    ok = ParseInteger(value, &s.sid);
  } else if (key == "nid") {
    ok = ParseInteger(value, &s.nid);
  } else if (key == "reg_zone") {
    ok = ParseInteger(value, &s.reg_zone);
  } else if (key == "base_id") {
    ok = ParseInteger(value, &s.base_id);
  } else if (key == "pilot_pn") {
    ok = ParseInteger(value, &s.pilot_pn);
  } else if (key == "level") {
    ok = ParseInteger(value, &s.level);
  } else if (key == "time") {
    s.time = value;
    ok = IsNetworkTime(value);
  } else if (key == "lower_case") {
    ok = ParseTruth(value, &s.lower_case);
  } else if (key == "delay_ms") {
    ok = ParseInteger(value, &s.delay_ms);
  } else if (key == "late_ok_ms") {
    ok = ParseInteger(value, &s.late_ok_ms);
  } else if (key == "no_cr_after_pilot_pn") {
    ok = ParseTruth(value, &s.no_cr_after_pilot_pn);
  } else if (key == "no_comma_after_time_tag") {
    ok = ParseTruth(value, &s.no_comma_after_time_tag);
  } else if (key == "silent") {
    ok = ParseTruth(value, &s.silent);
  } else if (key == "garbage") {
    ok = ParseTruth(value, &s.garbage);
  } else if (key == "flood_bytes") {
    ok = ParseInteger(value, &s.flood_bytes);
  } else if (key == "piece_bytes") {
    ok = ParseInteger(value, &s.piece_bytes);
  } else if (key == "piece_pause_ms") {
    ok = ParseInteger(value, &s.piece_pause_ms);
  } else if (key == "hang_up_after_bytes") {
    ok = ParseInteger(value, &s.hang_up_after_bytes);
  } else {
    *error = "unknown modem setting \"" + std::string(key) + "\"";
    return false;
  }
  if (!ok) {
    *error = "modem setting " + std::string(key) + ": bad value \"" + std::string(value) + "\"";
    return false;
  }
  *settings = s;
  return true;
}

bool ParseModemSettings(std::string_view ini_text, std::string_view section,
                        ModemSettings* settings, std::string* error) {
  ModemSettings parsed = *settings;
  ParseState state{section, &parsed, {}};
  std::string text(ini_text);
  // inih returns 0 on success or the number of the line it could not accept; OnKey's message is
  // used when a value failed, otherwise the line was not one inih could read as key = value.
  int line = ini_parse_string(text.c_str(), OnKey, &state);
  if (line != 0) {
    *error = "line " + std::to_string(line) + ": " +
             (state.error.empty() ? std::string("not a key = value line") : state.error);
    return false;
  }
  *settings = parsed;
  return true;
}

bool LoadModemSettings(const std::string& path, std::string_view section, ModemSettings* settings,
                       std::string* error) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened, a missing one included, is no error: the settings stay as they
  // are and the call succeeds.
  if (!in) return true;
  std::stringstream text;
  text << in.rdbuf();
  if (!ParseModemSettings(text.str(), section, settings, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

std::string ModemSettingsText(const ModemSettings& s) {
  std::ostringstream out;
  // inih treats lines starting with a semicolon as comments, so this header is skipped when the
  // file is read back.
  out << "; The answers of the modem running on this port; it reads this file again before\n"
         "; every answer. Change a value with handsetctl modem PORT --change --set KEY=VALUE.\n"
      << "[modem]\n"
      << "subscriber = " << s.subscriber << "\n"
      << "sid = " << s.sid << "\n"
      << "nid = " << s.nid << "\n"
      << "reg_zone = " << s.reg_zone << "\n"
      << "base_id = " << s.base_id << "\n"
      << "pilot_pn = " << s.pilot_pn << "\n"
      << "level = " << s.level << "\n"
      << "time = " << s.time << "\n"
      << "lower_case = " << Text(s.lower_case) << "\n"
      << "delay_ms = " << s.delay_ms << "\n"
      << "late_ok_ms = " << s.late_ok_ms << "\n"
      << "no_cr_after_pilot_pn = " << Text(s.no_cr_after_pilot_pn) << "\n"
      << "no_comma_after_time_tag = " << Text(s.no_comma_after_time_tag) << "\n"
      << "silent = " << Text(s.silent) << "\n"
      << "garbage = " << Text(s.garbage) << "\n"
      << "flood_bytes = " << s.flood_bytes << "\n"
      << "piece_bytes = " << s.piece_bytes << "\n"
      << "piece_pause_ms = " << s.piece_pause_ms << "\n"
      << "hang_up_after_bytes = " << s.hang_up_after_bytes << "\n";
  return out.str();
}

bool SaveModemSettings(const std::string& path, const ModemSettings& settings, std::string* error) {
  // ReplaceFileText's result is reduced to yes or no; the error names only the path.
  if (!platform::Ok(platform::ReplaceFileText(path, ModemSettingsText(settings)))) {
    *error = path + ": cannot be replaced";
    return false;
  }
  return true;
}

}  // namespace handset
