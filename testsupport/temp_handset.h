// A throw-away emulated handset for tests: a fresh folder under the system's temp folder with a
// device.ini, a registry.reg holding the values the agent reads, fs/ with \Windows, the internal
// content folder and one storage card, and a loopback address of its own so that tests run side
// by side. The folder is removed when the object goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace testsupport {

struct HandsetOptions {
  std::string oem_info = "SAMSUNG HX-710 Test Handset";
  uint32_t battery_status = 0;
  std::string internal_bytes = "auto";
  std::string card_bytes = "auto";
  std::string cards = "Storage Card";
  int receive_pause_ms = 10;
  std::string memory_available = "auto";
  // Extra device.ini lines appended under their section, e.g. {"device", "menu_bar_height = 0"}.
  std::multimap<std::string, std::string> extra_ini;
};

class TempHandset {
 public:
  explicit TempHandset(const HandsetOptions& options = {});
  ~TempHandset();
  TempHandset(const TempHandset&) = delete;
  TempHandset& operator=(const TempHandset&) = delete;

  const std::string& root() const { return root_; }
  std::string fs() const { return root_ + "/fs"; }
  // The loopback address the handset's agent listens on (127.x.y.z, unique per handset).
  const std::string& address() const { return address_; }

  // Rewrites device.ini from the options (tests that change a setting between runs).
  void WriteDeviceIni(const HandsetOptions& options);

  // Removes the programs and libraries the handset comes with from \Windows, for tests whose
  // storage figures count only what they store themselves.
  void RemoveInstalledPrograms() const;

 private:
  std::string root_;
  std::string address_;
};

// A unique loopback address for this process and call.
std::string UniqueLoopbackAddress();

// The internal content folder written as "TavioLocalPath" (a handset path).
inline constexpr const char* kTavioLocalPath = "\\My Documents\\Tavio";

}  // namespace testsupport
