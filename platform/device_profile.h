// The handset's hardware profile, read from HANDSET_ROOT/device.ini. Every key has a default here,
// so a file with only some keys is a working handset; unknown keys are ignored; a bad value is an
// error naming the key. This is the one place where the defaults live.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DeviceProfile {
  // [device]
  std::string oem_info = "HANDSET HX-710";
  int code_page = 949;
  int screen_width = 480;
  int screen_height = 800;
  int menu_bar_height = 52;  // the shell's bar at the foot of a 480 x 800 screen; 0: none
  std::optional<uint64_t> memory_available;    // none: the host's MemAvailable
  // [sync]
  std::string listen_address = "127.0.0.1";
  int receive_pause_ms = 10;
  // [storage]
  std::vector<std::string> cards = {"Storage Card"};  // folder names under fs/
  std::optional<uint64_t> internal_bytes;             // none: the host disk's figures
  std::optional<uint64_t> card_bytes;                 // none: the host disk's figures
  // [portal]
  std::string auth_host = "localhost";  // the portal's authorisation server (TCP 7060)
};

// Parses device.ini text. On failure returns false and sets *error to a message that names the
// key (or line) and the problem.
bool ParseDeviceProfile(const std::string& ini_text, DeviceProfile* profile, std::string* error);

// Reads DIR/device.ini. Errors name the file.
bool LoadDeviceProfile(const std::string& handset_root, DeviceProfile* profile,
                       std::string* error);

}  // namespace platform
