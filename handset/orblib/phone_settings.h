// The emulated handset's phone settings: what its telephony library answers. Kept in
// HANDSET_ROOT/phone.ini, written by `handsetctl phone` and read afresh by every call of the
// library, so a change shows at once in every running process:
//
//   [phone]
//   no_service = 1                  ; 1: no service (default 0)
//   net_status = 2                  ; the network status byte, -128 to 127 (default 0)
//   profile = QRV...                ; the profile text (8-bit); none: the profile request fails
//   wipi_min = 01012345678          ; the WIPI record's texts; none of the three: the request fails
//   wipi_signal = 0,-80,3
//   wipi_time = 0,20261213120000    ; "0," then YYYYMMDDhhmmss
//   wipi_fail = 1                   ; 1: the WIPI request fails although a record is set
//
// Values are the text after "=" with blanks trimmed at both ends. Unknown keys are ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace handset {

struct PhoneSettings {
  bool no_service = false;
  int net_status = 0;
  std::optional<std::string> profile;
  std::optional<std::string> wipi_min;
  std::optional<std::string> wipi_signal;
  std::optional<std::string> wipi_time;
  bool wipi_fail = false;

  // Whether the WIPI request succeeds.
  bool WipiAnswers() const { return !wipi_fail && (wipi_min || wipi_signal || wipi_time); }
};

// The file under `handset_root`.
std::string PhoneSettingsFile(const std::string& handset_root);

// Reads the settings; a missing file is the defaults. False with *error (naming the file and the
// key) when a value is malformed.
bool LoadPhoneSettings(const std::string& handset_root, PhoneSettings* settings,
                       std::string* error);

// Writes the settings (beside the file, then renamed over it). False with *error on failure.
bool SavePhoneSettings(const std::string& handset_root, const PhoneSettings& settings,
                       std::string* error);

// Sets one setting by its key name ("no_service", "net_status", "profile", "wipi_min",
// "wipi_signal", "wipi_time", "wipi_fail"); with `value` none it goes back to its default.
// False with *error for an unknown key or a malformed value.
bool SetPhoneSetting(PhoneSettings* settings, const std::string& key,
                     const std::optional<std::string>& value, std::string* error);

// The key names, in file order.
const std::vector<std::string>& PhoneSettingKeys();

// The text of one setting as the file holds it; none when unset.
std::optional<std::string> PhoneSettingText(const PhoneSettings& settings, const std::string& key);

}  // namespace handset
