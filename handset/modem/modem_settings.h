// What the handset's modem answers, and how it misbehaves when asked to. The same keys are read
// from the [modem] section of device.ini (the handset's defaults) and from the live file of a
// running modem, run/modem/<PORT>.ini, which the modem reads again before every answer, so a
// change shows at the next command:
//
//   [modem]
//   subscriber = 1012345678     ; the number AT*QRV*DIAL reports (digits as the network has them)
//   sid = 2177                  ; AT*QRV*LOCATION: system, network, registration zone,
//   nid = 34                    ;   base station and pilot PN offset
//   reg_zone = 5
//   base_id = 1234
//   pilot_pn = 300
//   level = -80                 ; AT*QRV*LEVEL=0: received signal in dBm
//   time = now                  ; AT*QRV*PING: network time YYYYMMDDhhmmss, or now (local clock)
//   lower_case = no             ; misbehaviours, all off by default: answer in lower case,
//   delay_ms = 0                ;   hold the whole answer this long,
//   late_ok_ms = 0              ;   send the value at once and the final OK this much later,
//   no_cr_after_pilot_pn = no   ;   end the location line with a bare line feed,
//   no_comma_after_time_tag = no ;  a blank instead of the comma after the time tag,
//   silent = no                 ;   answer nothing,
//   garbage = no                ;   answer noise with no OK in it,
//   flood_bytes = 0             ;   this many bytes of such noise before each answer,
//   piece_bytes = 0             ;   send each answer this many bytes at a time (0: whole),
//   piece_pause_ms = 0          ;     pausing this long between the pieces,
//   hang_up_after_bytes = 0     ;   hang up after this many bytes of an answer (0: never); the
//                               ;     modem then serves no more until it is opened again
//
// Values are the text after "=" with blanks trimmed; yes/no, 1/0 and true/false are truth
// values. Unknown keys are ignored. Pure data and files; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace handset {

struct ModemSettings {
  std::string subscriber = "1012345678";
  uint32_t sid = 2177;
  uint32_t nid = 34;
  uint32_t reg_zone = 5;
  uint32_t base_id = 1234;
  uint32_t pilot_pn = 300;
  int level = -80;
  std::string time = "now";

  bool lower_case = false;
  uint32_t delay_ms = 0;
  uint32_t late_ok_ms = 0;
  bool no_cr_after_pilot_pn = false;
  bool no_comma_after_time_tag = false;
  bool silent = false;
  bool garbage = false;
  uint32_t flood_bytes = 0;
  uint32_t piece_bytes = 0;
  uint32_t piece_pause_ms = 0;
  uint32_t hang_up_after_bytes = 0;
};

// Sets one setting by its key name. False with *error (naming the key) for an unknown key or a
// malformed value; the settings are then unchanged.
bool SetModemSetting(ModemSettings* settings, std::string_view key, std::string_view value,
                     std::string* error);

// Reads the keys of `section` from INI text over what *settings holds. Keys of other sections
// are ignored. False with *error ("line 3: ...") for a malformed value.
bool ParseModemSettings(std::string_view ini_text, std::string_view section,
                        ModemSettings* settings, std::string* error);

// Reads a file as above; a missing file leaves *settings as it is. Errors name the file.
bool LoadModemSettings(const std::string& path, std::string_view section, ModemSettings* settings,
                       std::string* error);

// The settings as the INI text of a live file (section [modem], every key).
std::string ModemSettingsText(const ModemSettings& settings);

// Writes the live file beside its place and renames it over, so a reader never sees half of it.
bool SaveModemSettings(const std::string& path, const ModemSettings& settings, std::string* error);

}  // namespace handset
