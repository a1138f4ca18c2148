// Creating a ready emulated handset: the commented sample device.ini, a registry.reg with the
// values the agent reads, the folders of fs/ (\Windows, the internal content folder, the storage
// cards), run/, the message programs \Windows\MsgBox.exe and \Windows\MsgBox2.exe, and the WLAN
// management and battery-gauge libraries \Windows\wlanctl.dll and \Windows\batgauge.dll. Used by
// `handsetctl init` and by testsupport::TempHandset. Touches only the folder it is given (never
// this process's HANDSET_ROOT); any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace handsetctl {

struct HandsetSetup {
  std::string model = "HX-710";  // the model name the OEM text carries
  std::string oem_info;          // the whole OEM text; empty: made from `model`
  uint32_t battery_status = 0;   // 0: fine; low 4 bits 2 or 4: too low to sync
  // Sizes in bytes, or "auto" for the host disk's figures.
  std::string internal_bytes = "1073741824";  // 1 GiB
  std::string card_bytes = "8589934592";      // 8 GiB
  std::string cards = "Storage Card";         // comma-separated folders under fs/
  std::string memory_available = "auto";
  std::string listen_address = "127.0.0.1";
  int receive_pause_ms = 10;
  std::string auth_host = "localhost";  // [portal] auth_host
  // Extra device.ini lines appended under their section, e.g. {"device", "menu_bar_height = 26"}.
  std::multimap<std::string, std::string> extra_ini;
  // The program copied to \Windows\MsgBox.exe and MsgBox2.exe; empty: the one built beside
  // handsetctl (none found: skipped with a note).
  std::string message_program;
  // The libraries copied to \Windows\wlanctl.dll and \Windows\batgauge.dll; empty: the ones
  // built beside handsetctl (none found: skipped with a note).
  std::string wlan_library;
  std::string battery_library;
  // Replace device.ini and registry.reg of an existing handset (its files stay).
  bool force = false;
};

// Creates the handset in `dir` (created if missing). Refuses a folder that already holds a
// handset unless setup.force. On failure returns false with *error naming the file and the
// problem. *notes (optional) receives remarks for the user, such as a skipped message program.
bool InitHandset(const std::string& dir, const HandsetSetup& setup, std::string* error,
                 std::vector<std::string>* notes = nullptr);

// Which of the handset's WLAN-side libraries to install or remove.
enum class WlanLibraries { kBoth, kWlanOnly, kBatteryOnly };

// Copies the WLAN management and battery-gauge libraries into `windows_dir` (the host folder of
// the handset's \Windows) as wlanctl.dll and batgauge.dll. Each copy is written beside and
// renamed over the old file, so a process that has the old one loaded keeps it intact. A library
// that was not found is skipped with a note.
bool InstallWlanLibraries(const std::string& windows_dir, const HandsetSetup& setup,
                          WlanLibraries which, std::string* error,
                          std::vector<std::string>* notes = nullptr);

// The commented device.ini that InitHandset writes.
std::string SampleDeviceIni(const HandsetSetup& setup);

// The OEM information text for `setup`.
std::string OemText(const HandsetSetup& setup);

// The models the agent runs on.
bool IsSupportedModel(const std::string& model);

}  // namespace handsetctl
