/*
 * Builds an emulated handset's folder on the host and fills its \Windows with built programs.
 * InitHandset refuses an occupied folder unless forced, creates the folder tree, writes device.ini
 * from SampleDeviceIni and registry.reg from the initial registry text with driver lists added,
 * then loads the profile back to prove it parses before copying files. The Find helpers look for
 * built files in a fixed order: an explicit setup path, a path compiled in by macro, then a path
 * relative to the running executable. A built file not found becomes a note and is skipped; a
 * failing write or copy stops with *error naming the path.
 */
#include "tools/handsetctl/handset_init.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "handset/modem/modem_settings.h"
#include "platform/device_profile.h"
#include "platform/registry_text.h"
#include "tools/handsetctl/agent_registry_values.h"

namespace handsetctl {
namespace {
namespace fs = std::filesystem;

std::string Str(int n) { return std::to_string(n); }

// An unset optional is written as auto, the word the sample device.ini offers in place of a byte
// count.
std::string SizeText(const std::optional<uint64_t>& bytes) {
  return bytes ? std::to_string(*bytes) : std::string("auto");
}

// Open, write and close errors all leave the stream failed, so one check after close catches any
// of them; an existing file is truncated first.
bool WriteFile(const fs::path& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    *error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

// create_directories makes missing parents too and reports no error for a folder that already
// exists, so a forced init over an existing handset passes.
bool MakeFolder(const fs::path& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) {
    *error = path.string() + ": cannot create the folder (" + ec.message() + ")";
    return false;
  }
  return true;
}

// Text before the first comma, or all of it without one, trimmed of spaces and tabs: " Storage
// Card , SD2" gives "Storage Card", and a blank first entry gives an empty string.
std::string FirstCard(const std::string& cards) {
  std::string first = cards.substr(0, cards.find(','));
  size_t b = first.find_first_not_of(" \t");
  size_t e = first.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : first.substr(b, e - b + 1);
}

// Splits at every comma and drops blank entries: "A, ,B," yields A and B, since the trailing comma
// leaves rest empty and ends the loop.
std::vector<std::string> CardFolders(const std::string& cards) {
  std::vector<std::string> folders;
  std::string rest = cards;
  while (!rest.empty()) {
    std::string card = FirstCard(rest);
    if (!card.empty()) folders.push_back(card);
    size_t comma = rest.find(',');
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
  }
  return folders;
}

// The drivers the handset's carrier software finds its modem by: the active-driver list, each
// entry naming its device and its driver's own key, and the list of external modems. The modem
// sits on kModemPort; the other entries are what a handset also has.
constexpr const char* kModemPort = "COM7:";
constexpr const char* kModemName = "CDMA 1x Modem";

// Parses the registry text into a document, sets the driver values on it and serializes it back.
std::string WithDriverLists(const std::string& registry_text) {
  platform::RegistryDocument doc;
  std::string problem;
  doc.Parse(registry_text, &problem);
  constexpr platform::RegistryRoot kLM = platform::RegistryRoot::kLocalMachine;
  struct Active {
    const char* subkey;
    const char* name;
    const char* key;
    const char* friendly_name;  // nullptr: the driver key has none
  };
  // Each row becomes Drivers\Active\<subkey> with NAME (the device) and Key (the driver's key);
  // FriendlyName goes under the driver key itself, so Drivers\BuiltIn\CdmaModem gets CDMA 1x Modem
  // while the DSK1: driver gets none.
  const Active active[] = {
      {"01", "COM1:", "Drivers\\BuiltIn\\Serial", "Serial Cable on COM1:"},
      {"02", "DSK1:", "Drivers\\SDCARD\\ClientDrivers\\Class\\SDMemory_Class", nullptr},
      {"03", kModemPort, "Drivers\\BuiltIn\\CdmaModem", kModemName},
  };
  for (const Active& a : active) {
    std::string entry = std::string("Drivers\\Active\\") + a.subkey;
    doc.SetText(kLM, entry, "NAME", a.name);
    doc.SetText(kLM, entry, "Key", a.key);
    if (a.friendly_name != nullptr) doc.SetText(kLM, a.key, "FriendlyName", a.friendly_name);
  }
  // ExtModems names the same modem by port and name, so both lists lead to COM7:.
  doc.SetText(kLM, "ExtModems\\CdmaModem", "Port", kModemPort);
  doc.SetText(kLM, "ExtModems\\CdmaModem", "FriendlyName", kModemName);
  return doc.Serialize();
}

// The [modem] keys, commented out at their defaults.
std::string SampleModemSection() {
  // Every value comes from a default-constructed ModemSettings and every key line starts with ';',
  // so the sample shows the current defaults without setting any.
  const handset::ModemSettings d;
  auto yes_no = [](bool b) { return std::string(b ? "yes" : "no"); };
  return "\n"
         "[modem]\n"
         "; What the modem of `handsetctl modem PORT` answers (the carrier's AT commands). While\n"
         "; it runs, its answers live in run/modem/<PORT>.ini, read again before every answer.\n"
         "; The number AT*QRV*DIAL reports, as the network has it.\n"
         "; subscriber = " +
         d.subscriber +
         "\n"
         "; AT*QRV*LOCATION: system, network, registration zone, base station, pilot PN offset.\n"
         "; sid = " +
         std::to_string(d.sid) + "\n; nid = " + std::to_string(d.nid) +
         "\n; reg_zone = " + std::to_string(d.reg_zone) +
         "\n; base_id = " + std::to_string(d.base_id) +
         "\n; pilot_pn = " + std::to_string(d.pilot_pn) +
         "\n"
         "; AT*QRV*LEVEL=0: received signal in dBm.\n"
         "; level = " +
         std::to_string(d.level) +
         "\n"
         "; AT*QRV*PING: network time YYYYMMDDhhmmss, or now (the local clock).\n"
         "; time = " +
         d.time +
         "\n"
         "; Misbehaviours for tests, all off: answer in lower case; hold each answer\n"
         "; delay_ms; send the final OK late_ok_ms after the value; end the location line\n"
         "; with a bare line feed; a blank for the comma after the time tag; answer nothing;\n"
         "; answer noise; noise of flood_bytes before each answer; each answer piece_bytes at a\n"
         "; time, piece_pause_ms apart; hang up after hang_up_after_bytes of an answer.\n"
         "; lower_case = " +
         yes_no(d.lower_case) + "\n; delay_ms = " + std::to_string(d.delay_ms) +
         "\n; late_ok_ms = " + std::to_string(d.late_ok_ms) +
         "\n; no_cr_after_pilot_pn = " + yes_no(d.no_cr_after_pilot_pn) +
         "\n; no_comma_after_time_tag = " + yes_no(d.no_comma_after_time_tag) +
         "\n; silent = " + yes_no(d.silent) + "\n; garbage = " + yes_no(d.garbage) +
         "\n; flood_bytes = " + std::to_string(d.flood_bytes) +
         "\n; piece_bytes = " + std::to_string(d.piece_bytes) +
         "\n; piece_pause_ms = " + std::to_string(d.piece_pause_ms) +
         "\n; hang_up_after_bytes = " + std::to_string(d.hang_up_after_bytes) + "\n";
}

// The message program built beside handsetctl, or an empty path.
fs::path FindMessageProgram(const HandsetSetup& setup) {
  // An explicit program is returned without a check; the compiled-in path and the one beside
  // handsetctl are used only if they are regular files.
  if (!setup.message_program.empty()) return setup.message_program;
  std::error_code ec;
#ifdef HANDSET_MSGBOX_PATH
  if (fs::is_regular_file(HANDSET_MSGBOX_PATH, ec)) return HANDSET_MSGBOX_PATH;
#endif
  // /proc/self/exe names the running handsetctl; for /b/x/handsetctl the candidate is
  // /b/x/../msgbox/MsgBox.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = self.parent_path() / ".." / "msgbox" / "MsgBox";
    if (fs::is_regular_file(beside, ec)) return beside;
  }
  return {};
}

bool InstallMessagePrograms(const fs::path& windows, const HandsetSetup& setup, std::string* error,
                            std::vector<std::string>* notes) {
  fs::path program = FindMessageProgram(setup);
  // A program not found is no failure: init still succeeds, and only the note tells the user.
  if (program.empty()) {
    if (notes != nullptr) {
      notes->push_back(
          "no message program was found (build the MsgBox target): \\Windows\\MsgBox.exe and "
          "\\Windows\\MsgBox2.exe are missing, so the agent cannot tell the user why it stops");
    }
    return true;
  }
  // Both names get a copy of the same program, overwriting any present one, with mode 0755; an
  // error on the second name leaves the first copy in place.
  for (const char* name : {"MsgBox.exe", "MsgBox2.exe"}) {
    std::error_code ec;
    fs::path target = windows / name;
    fs::copy_file(program, target, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
      fs::permissions(target,
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec,
                      ec);
    }
    if (ec) {
      *error = target.string() + ": cannot copy " + program.string() + " (" + ec.message() + ")";
      return false;
    }
  }
  return true;
}

// A library built beside handsetctl: `given`, else the build's own path, else the folder
// `beside` relative to handsetctl's; empty when there is none.
fs::path FindBuiltLibrary(const std::string& given, const char* built, const char* beside) {
  // Same order as FindMessageProgram but two levels up: for /b/x/handsetctl and
  // handset/wlan/wlanctl.so the candidate is /b/x/../../handset/wlan/wlanctl.so.
  if (!given.empty()) return given;
  std::error_code ec;
  if (built != nullptr && fs::is_regular_file(built, ec)) return built;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path near = self.parent_path() / ".." / ".." / beside;
    if (fs::is_regular_file(near, ec)) return near;
  }
  return {};
}

#ifdef HANDSET_WLANCTL_PATH
constexpr const char* kBuiltWlanLibrary = HANDSET_WLANCTL_PATH;
#else
// Without the build macro the compiled-in step is skipped, since FindBuiltLibrary tests built for
// nullptr.
constexpr const char* kBuiltWlanLibrary = nullptr;
#endif
#ifdef HANDSET_BATGAUGE_PATH
constexpr const char* kBuiltBatteryLibrary = HANDSET_BATGAUGE_PATH;
#else
constexpr const char* kBuiltBatteryLibrary = nullptr;
#endif

// Copies `from` to `target` through a file beside it, renamed over the target at the end.
bool CopyReplacing(const fs::path& from, const fs::path& target, std::string* error) {
  fs::path temp = target;
  // The pid in the name keeps two processes installing at once from writing the same temporary
  // file.
  temp += ".new-" + std::to_string(getpid());
  std::error_code ec;
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) {
    // Permissions go on the temporary file, so the target never appears without its execute bits.
    fs::permissions(temp,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
  }
  // rename replaces the target in one step on POSIX; a process holding the old file open keeps
  // reading the old contents.
  if (!ec) fs::rename(temp, target, ec);
  if (ec) {
    // The temporary file is removed on any failure, and an error from that removal is ignored so
    // *error reports the first problem.
    std::error_code ignored;
    fs::remove(temp, ignored);
    *error = target.string() + ": cannot copy " + from.string() + " (" + ec.message() + ")";
    return false;
  }
  return true;
}

}  // namespace

bool InstallWlanLibraries(const std::string& windows_dir, const HandsetSetup& setup,
                          WlanLibraries which, std::string* error,
                          std::vector<std::string>* notes) {
  struct Library {
    fs::path from;
    const char* name;
    const char* target;
    bool wanted;
  };
  // wanted follows which: kBoth selects both rows, kWlanOnly only wlanctl.dll, kBatteryOnly only
  // batgauge.dll.
  const Library libraries[] = {
      {FindBuiltLibrary(setup.wlan_library, kBuiltWlanLibrary, "handset/wlan/wlanctl.so"),
       "WLAN management library", "wlanctl.dll", which != WlanLibraries::kBatteryOnly},
      {FindBuiltLibrary(setup.battery_library, kBuiltBatteryLibrary, "handset/wlan/batgauge.so"),
       "battery-gauge library", "batgauge.dll", which != WlanLibraries::kWlanOnly},
  };
  for (const Library& library : libraries) {
    if (!library.wanted) continue;
    // A library not found adds a note and the loop goes on, so the result can be true with nothing
    // installed.
    if (library.from.empty()) {
      if (notes != nullptr) {
        notes->push_back(std::string("no ") + library.name +
                         " was found (build the handset_wlanctl and handset_batgauge targets): "
                         "\\Windows\\" +
                         library.target + " is missing, so the WLAN radio cannot be switched");
      }
      continue;
    }
    // The first failed copy returns at once; a library copied before it stays installed.
    if (!CopyReplacing(library.from, fs::path(windows_dir) / library.target, error)) return false;
  }
  return true;
}

// Exact, case-sensitive comparison: only HX-710 and HX-715 pass.
bool IsSupportedModel(const std::string& model) { return model == "HX-710" || model == "HX-715"; }

std::string OemText(const HandsetSetup& setup) {
  // With the default model and no oem_info this gives "HX-710 emulated handset".
  return setup.oem_info.empty() ? setup.model + " emulated handset" : setup.oem_info;
}

std::string SampleDeviceIni(const HandsetSetup& setup) {
  const platform::DeviceProfile defaults;
  // Collects one section's extra_ini lines in the order they were inserted, each ending in a
  // newline, for appending after that section's own keys.
  auto extra = [&](const char* section) {
    std::string lines;
    auto [b, e] = setup.extra_ini.equal_range(section);
    for (auto it = b; it != e; ++it) lines += it->second + "\n";
    return lines;
  };
  // The comment lines quote the DeviceProfile defaults, while most key lines carry the setup's
  // values; code_page, the screen sizes and menu_bar_height take the defaults in both.
  return "; The hardware profile of an emulated handset. Every process of the handset reads it\n"
         "; through HANDSET_ROOT. Any key may be left out: it then takes the default named in\n"
         "; its comment. Unknown keys are ignored; a bad value stops the handset's programs\n"
         "; with a message naming the key.\n"
         "\n"
         "[device]\n"
         "; The OEM information text. The agent runs only on a handset whose text names\n"
         "; HX-710 or HX-715 (default \"" +
         defaults.oem_info +
         "\").\n"
         "oem_info = " +
         OemText(setup) +
         "\n"
         "; The default multibyte code page (949: Korean); its iconv name is derived from it.\n"
         "; Default " +
         Str(defaults.code_page) +
         ".\n"
         "code_page = " +
         Str(defaults.code_page) +
         "\n"
         "; Screen size in pixels (default " +
         Str(defaults.screen_width) + " x " + Str(defaults.screen_height) +
         ").\n"
         "screen_width = " +
         Str(defaults.screen_width) +
         "\n"
         "screen_height = " +
         Str(defaults.screen_height) +
         "\n"
         "; Height in pixels of the menu bar at the foot of the screen; 0: none (default " +
         Str(defaults.menu_bar_height) +
         ").\n"
         "menu_bar_height = " +
         Str(defaults.menu_bar_height) +
         "\n"
         "; Bytes of available physical memory, or auto: the host's MemAvailable (default " +
         SizeText(defaults.memory_available) +
         ").\n"
         "; The agent needs 1130496 bytes to start.\n"
         "memory_available = " +
         setup.memory_available + "\n" + extra("device") +
         "\n"
         "[sync]\n"
         "; The address that stands for the handset's \"all local addresses\": the agent listens\n"
         "; there on port 5010. Give each handset on one machine its own 127.x.y.z\n"
         "; (default " +
         defaults.listen_address +
         ").\n"
         "listen_address = " +
         setup.listen_address +
         "\n"
         "; The agent's pause in milliseconds before each receive wait (default " +
         Str(defaults.receive_pause_ms) +
         ").\n"
         "receive_pause_ms = " +
         Str(setup.receive_pause_ms) + "\n" + extra("sync") +
         "\n"
         "[storage]\n"
         "; Comma-separated folder names under fs/ that are mounted storage cards\n"
         "; (default Storage Card; empty: no card).\n"
         "cards = " +
         setup.cards +
         "\n"
         "; Size in bytes of the internal storage (fs/ without the cards), or auto: the host\n"
         "; disk's total and free figures (default auto).\n"
         "internal_bytes = " +
         setup.internal_bytes +
         "\n"
         "; Size in bytes of each card, or auto (default auto).\n"
         "card_bytes = " +
         setup.card_bytes + "\n" + extra("storage") + SampleModemSection() +
         "\n"
         "[portal]\n"
         "; The host name (or IPv4 address) of the portal's authorisation server, which the\n"
         "; portal library reaches on TCP port 7060. On one machine, run tools/authserver there\n"
         "; (default " +
         defaults.auth_host +
         ").\n"
         "auth_host = " +
         setup.auth_host + "\n" + extra("portal");
}

bool InitHandset(const std::string& dir, const HandsetSetup& setup, std::string* error,
                 std::vector<std::string>* notes) {
  if (dir.empty()) {
    *error = "no handset folder named";
    return false;
  }
  const fs::path root(dir);
  std::error_code ec;
  // Without force, any one of device.ini, registry.reg or fs refuses the folder; with force those
  // two files are rewritten and the rest of fs/ stays.
  if (!setup.force) {
    for (const char* name : {"device.ini", "registry.reg", "fs"}) {
      if (fs::exists(root / name, ec)) {
        *error = (root / name).string() +
                 ": the folder already holds a handset (use --force to replace its device.ini "
                 "and registry.reg)";
        return false;
      }
    }
  }
  // The first card folder is handed to the initial registry text; when cards is empty or its first
  // entry blank, Storage Card is used.
  std::string card_folder = FirstCard(setup.cards);
  if (card_folder.empty()) card_folder = "Storage Card";
  // The short-circuit stops at the first folder that cannot be made, with *error already naming
  // it.
  if (!MakeFolder(root, error) || !MakeFolder(root / "fs" / "Windows", error) ||
      !MakeFolder(root / "fs" / "My Documents" / "Tavio", error) ||
      !MakeFolder(root / "run", error)) {
    return false;
  }
  // Each card in setup.cards gets a folder under fs/; an empty cards string makes none.
  for (const std::string& card : CardFolders(setup.cards)) {
    if (!MakeFolder(root / "fs" / card, error)) return false;
  }
  if (!WriteFile(root / "device.ini", SampleDeviceIni(setup), error) ||
      !WriteFile(root / "registry.reg",
                 WithDriverLists(InitialRegistryText(setup.battery_status, card_folder)), error)) {
    return false;
  }
  // A profile that does not load would make a handset that no program can use.
  platform::DeviceProfile profile;
  std::string problem;
  // Loading the written folder back checks device.ini as a handset program would read it, so a bad
  // value from setup or extra_ini is reported here.
  if (!platform::LoadDeviceProfile(dir, &profile, &problem)) {
    *error = problem;
    return false;
  }
  // The model warning applies only when the OEM text is built from the model; an explicit oem_info
  // is taken as given.
  if (notes != nullptr && !IsSupportedModel(setup.model) && setup.oem_info.empty()) {
    notes->push_back("model " + setup.model +
                     " is not one the agent runs on (HX-710, HX-715): it will refuse to start");
  }
  // The WLAN libraries are installed only after the message programs succeed, and always both of
  // them.
  return InstallMessagePrograms(root / "fs" / "Windows", setup, error, notes) &&
         InstallWlanLibraries((root / "fs" / "Windows").string(), setup, WlanLibraries::kBoth,
                              error, notes);
}

}  // namespace handsetctl
