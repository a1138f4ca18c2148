/*
 * Validates, stores and serializes the handset's phone settings. SetPhoneSetting is the one place
 * where a key's text is checked and stored, or reset to its default when no value is given.
 * LoadPhoneSettings feeds each known key of phone.ini through it into a fresh struct, so a
 * malformed value leaves the caller's settings untouched. PhoneSettingText renders a value back as
 * file text. SavePhoneSettings writes only the keys that differ from the defaults, in
 * PhoneSettingKeys order, and replaces the whole file. The key list, TextField and the branches of
 * SetPhoneSetting and PhoneSettingText have to name the same seven keys.
 */
#include "handset/orblib/phone_settings.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "platform/replace_file.h"
#include "platform/text_trim.h"

namespace handset {
namespace {

// from_chars takes a leading '-' but not '+' or blanks, and the whole text must be used up: "12x"
// stops at 'x' and is refused. An int overflow comes back as an error code. *out is written only
// on success.
bool ParseInt(const std::string& text, int lo, int hi, int* out) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

// Only the texts "0" and "1" pass, because the range is 0 to 1. The error starts with the key so
// callers can find it.
bool ParseFlag(const std::string& key, const std::string& text, bool* out, std::string* error) {
  int value = 0;
  if (!ParseInt(text, 0, 1, &value)) {
    *error = key + ": expected 0 or 1, got \"" + text + "\"";
    return false;
  }
  *out = value != 0;
  return true;
}

// Maps the four optional text keys to their members. nullptr for any other key lets
// SetPhoneSetting fall through to its unknown-key error.
std::optional<std::string>* TextField(PhoneSettings* s, const std::string& key) {
  if (key == "profile") return &s->profile;
  if (key == "wipi_min") return &s->wipi_min;
  if (key == "wipi_signal") return &s->wipi_signal;
  if (key == "wipi_time") return &s->wipi_time;
  return nullptr;
}

}  // namespace

std::string PhoneSettingsFile(const std::string& handset_root) {
  return handset_root + "/phone.ini";
}

const std::vector<std::string>& PhoneSettingKeys() {
  static const std::vector<std::string> keys = {"no_service",  "net_status", "profile",  "wipi_min",
                                                "wipi_signal", "wipi_time",  "wipi_fail"};
  return keys;
}

bool SetPhoneSetting(PhoneSettings* settings, const std::string& key,
                     const std::optional<std::string>& value, std::string* error) {
  // A default-built PhoneSettings supplies each default, so the member initializers stay the only
  // source of them.
  const PhoneSettings defaults;
  if (key == "no_service") {
    // The comma expression assigns the default and then returns true.
    if (!value) return settings->no_service = defaults.no_service, true;
    return ParseFlag(key, *value, &settings->no_service, error);
  }
  if (key == "wipi_fail") {
    if (!value) return settings->wipi_fail = defaults.wipi_fail, true;
    return ParseFlag(key, *value, &settings->wipi_fail, error);
  }
  if (key == "net_status") {
    if (!value) return settings->net_status = defaults.net_status, true;
    if (!ParseInt(*value, -128, 127, &settings->net_status)) {
      *error = key + ": expected a number from -128 to 127, got \"" + *value + "\"";
      return false;
    }
    return true;
  }
  if (std::optional<std::string>* field = TextField(settings, key)) {
    // The file holds one key per line, so a stored line break would split the value when it is
    // saved.
    if (value && value->find('\n') != std::string::npos) {
      *error = key + ": a line break cannot be stored";
      return false;
    }
    *field = value ? std::optional<std::string>(platform::TrimmedText(*value)) : std::nullopt;
    return true;
  }
  *error = "\"" + key + "\" is not a phone setting";
  return false;
}

std::optional<std::string> PhoneSettingText(const PhoneSettings& settings, const std::string& key) {
  if (key == "no_service") return settings.no_service ? "1" : "0";
  if (key == "wipi_fail") return settings.wipi_fail ? "1" : "0";
  if (key == "net_status") return std::to_string(settings.net_status);
  // The four texts are returned as stored, so an unset one stays none. Callers pass keys from
  // PhoneSettingKeys.
  return *TextField(const_cast<PhoneSettings*>(&settings), key);
}

bool LoadPhoneSettings(const std::string& handset_root, PhoneSettings* settings,
                       std::string* error) {
  // Values are parsed into a fresh struct, so a failure leaves *settings as it was, and keys
  // absent from the file keep their defaults. A missing file makes the stream fail: the loop never
  // runs and the defaults are returned with true.
  PhoneSettings read;
  std::ifstream in(PhoneSettingsFile(handset_root), std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    std::string text = platform::TrimmedText(line);
    // Section headers are skipped without being checked, so keys under any section are read. ';'
    // and '#' lines are comments.
    if (text.empty() || text.front() == '[' || text.front() == ';' || text.front() == '#') {
      continue;
    }
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string key = platform::TrimmedText(text.substr(0, equals));
    // Unknown keys are dropped here so they never reach SetPhoneSetting, which would report them
    // as errors.
    if (std::find(PhoneSettingKeys().begin(), PhoneSettingKeys().end(), key) ==
        PhoneSettingKeys().end()) {
      continue;  // unknown keys are ignored
    }
    std::string key_error;
    // The value is everything after the first '=', so it may itself contain '='. A key that
    // appears twice keeps its last value.
    if (!SetPhoneSetting(&read, key, platform::TrimmedText(text.substr(equals + 1)), &key_error)) {
      *error = PhoneSettingsFile(handset_root) + ": " + key_error;
      return false;
    }
  }
  *settings = std::move(read);
  return true;
}

bool SavePhoneSettings(const std::string& handset_root, const PhoneSettings& settings,
                       std::string* error) {
  const std::string path = PhoneSettingsFile(handset_root);
  std::string text = "; The handset's telephony answers; handsetctl phone changes them.\n[phone]\n";
  const PhoneSettings defaults;
  for (const std::string& key : PhoneSettingKeys()) {
    std::optional<std::string> value = PhoneSettingText(settings, key);
    // Defaults are left out: net_status 0, the 0 flags and unset texts are not written. An empty
    // but set text differs from the default none, so it is written as "profile = " and loads back
    // as an empty text.
    if (value && value != PhoneSettingText(defaults, key)) text += key + " = " + *value + "\n";
  }
  // ReplaceFileText writes beside the file and renames it over the old one, so a reader sees
  // either the old or the new file.
  if (!platform::Ok(platform::ReplaceFileText(path, text))) {
    *error = "cannot replace " + path;
    return false;
  }
  return true;
}

}  // namespace handset
