// handsetctl wlan [on|off|install|remove]: the handset's WLAN radio and its two libraries,
// \Windows\wlanctl.dll (the WLAN management library, which keeps the radio's state) and
// \Windows\batgauge.dll (the battery-gauge library, whose presence programs test). The radio is
// seen and switched through the installed library itself, as the handset's programs do.
#include <cstdio>

#include "handset/wlan/wlanctl.h"
#include "platform/handset_files.h"
#include "platform/loadable_module.h"
#include "tools/handsetctl/commands.h"
#include "tools/handsetctl/handset_init.h"

namespace handsetctl {
namespace {

// The handset paths of the two libraries, used both for the presence lines in Show and for the
// deletions in Remove.
constexpr char16_t kWlanLibrary[] = u"\\Windows\\wlanctl.dll";
constexpr char16_t kBatteryLibrary[] = u"\\Windows\\batgauge.dll";

struct WlanOptions {
  std::string only;  // "", "wlanctl" or "batgauge"
};

// The library's entry point `name`, with the library held until the object goes.
class WlanLibrary {
 public:
  // Releases the module when the object leaves scope, including on the early returns in RadioText
  // and Switch.
  ~WlanLibrary() { platform::UnloadHandsetModule(module_); }
  platform::Result Load() { return platform::LoadHandsetModule(kWlanLibrary, &module_); }
  // entry starts as nullptr and the lookup's result is not checked, so a name FindModuleEntry does
  // not fill in comes back as nullptr, which RadioText and Switch test for.
  void* Entry(const char* name) {
    void* entry = nullptr;
    platform::FindModuleEntry(module_, name, &entry);
    return entry;
  }

 private:
  HandsetModule* module_ = nullptr;
};

// Never fails the command: a load failure, a missing WNICStatus or a zero return from it each
// become an "unknown (...)" text in Show's radio line.
std::string RadioText() {
  WlanLibrary library;
  platform::Result r = library.Load();
  if (r != platform::Result::kOk) {
    return std::string("unknown (\\Windows\\wlanctl.dll cannot be loaded: ") +
           platform::ResultName(r) + ")";
  }
  auto status = reinterpret_cast<WNICStatusEntry>(library.Entry("WNICStatus"));
  if (status == nullptr) return "unknown (\\Windows\\wlanctl.dll has no WNICStatus)";
  // WNICStatus reports through this out-parameter; it is read only after a nonzero return, and any
  // nonzero value reads as on.
  uint32_t on = 0;
  if (status(&on) == 0) return "unknown (the library cannot tell)";
  return on != 0 ? "on" : "off";
}

void Show(CommandContext& context) {
  if (!UseHandset(context)) return;
  std::printf("WLAN management library \\Windows\\wlanctl.dll: %s\n",
              platform::HandsetFileExists(kWlanLibrary) ? "installed" : "missing");
  std::printf("battery-gauge library \\Windows\\batgauge.dll: %s\n",
              platform::HandsetFileExists(kBatteryLibrary) ? "installed" : "missing");
  std::printf("radio: %s\n", RadioText().c_str());
}

// Unlike Show, every problem here ends with kExitFailed, and a load failure points the user at
// wlan install.
void Switch(CommandContext& context, bool on) {
  if (!UseHandset(context)) return;
  WlanLibrary library;
  platform::Result r = library.Load();
  if (r != platform::Result::kOk) {
    Fail(context, kExitFailed,
         std::string("\\Windows\\wlanctl.dll cannot be loaded (") + platform::ResultName(r) +
             "): install it with handsetctl wlan install");
    return;
  }
  auto on_off = reinterpret_cast<WNICOnOffEntry>(library.Entry("WNICOnOff"));
  if (on_off == nullptr) {
    Fail(context, kExitFailed, "\\Windows\\wlanctl.dll has no WNICOnOff");
    return;
  }
  // WNICOnOff gets 1 for on and 0 for off; a zero return counts as refusal, so the radio line is
  // printed only after a nonzero return.
  if (on_off(on ? 1 : 0) == 0) {
    Fail(context, kExitFailed, "the WLAN library refused to switch the radio");
    return;
  }
  std::printf("radio: %s\n", on ? "on" : "off");
}

// Maps --only to the enum: empty means both, and any other text than wlanctl or batgauge ends with
// kExitUsage.
bool Which(CommandContext& context, const WlanOptions& o, WlanLibraries* which) {
  if (o.only.empty()) {
    *which = WlanLibraries::kBoth;
  } else if (o.only == "wlanctl") {
    *which = WlanLibraries::kWlanOnly;
  } else if (o.only == "batgauge") {
    *which = WlanLibraries::kBatteryOnly;
  } else {
    Fail(context, kExitUsage, "--only wants wlanctl or batgauge, got \"" + o.only + "\"");
    return false;
  }
  return true;
}

void Install(CommandContext& context, const WlanOptions& o) {
  WlanLibraries which;
  // Which runs first, so a bad --only is a usage error even when no handset is named.
  if (!Which(context, o, &which) || !UseHandset(context)) return;
  std::string windows;
  platform::Result r = platform::ResolveHandsetPath(u"\\Windows", &windows);
  if (r != platform::Result::kOk || !platform::HandsetFolderExists(u"\\Windows")) {
    Fail(context, kExitFailed, "the handset has no \\Windows folder");
    return;
  }
  std::string error;
  std::vector<std::string> notes;
  // HandsetSetup{} carries empty library paths, so the compiled-in and beside-handsetctl locations
  // are searched.
  bool ok = InstallWlanLibraries(windows, HandsetSetup{}, which, &error, &notes);
  for (const std::string& note : notes)
    std::fprintf(stderr, "handsetctl: note: %s\n", note.c_str());
  if (!ok) {
    Fail(context, kExitFailed, error);
  } else if (!notes.empty()) {
    // A skipped library is only a note to InstallWlanLibraries, yet here it makes the command exit
    // with kExitFailed, so scripts see that a library is still missing.
    context.exit_code = kExitFailed;
  }
}

void Remove(CommandContext& context, const WlanOptions& o) {
  WlanLibraries which;
  if (!Which(context, o, &which) || !UseHandset(context)) return;
  const struct {
    const char16_t* path;
    const char* text;
    bool wanted;
  } libraries[] = {
      {kWlanLibrary, "\\Windows\\wlanctl.dll", which != WlanLibraries::kBatteryOnly},
      {kBatteryLibrary, "\\Windows\\batgauge.dll", which != WlanLibraries::kWlanOnly},
  };
  for (const auto& library : libraries) {
    if (!library.wanted) continue;
    // A process that has the library loaded keeps its copy until it lets go.
    platform::Result r = platform::DeleteHandsetFile(library.path);
    // An already absent library counts as removed; other errors fail the command, but the loop
    // goes on and the second library is still tried.
    if (r != platform::Result::kOk && r != platform::Result::kNotFound) {
      Fail(context, kExitFailed,
           std::string(library.text) + " cannot be removed: " + platform::ResultName(r));
    }
  }
}

}  // namespace

void AddWlanCommand(CLI::App& app, CommandContext& context) {
  // install and remove bind --only to this one shared object; the lambdas hold the shared_ptr so
  // it outlives this function, while context is captured by reference and must outlive the app.
  auto o = std::make_shared<WlanOptions>();
  CLI::App* wlan = app.add_subcommand(
      "wlan",
      "show the WLAN radio and its libraries; switch the radio; install or remove the "
      "libraries");
  wlan->require_subcommand(0, 1);
  wlan->add_subcommand("on", "switch the radio on")->callback([&context] {
    Switch(context, true);
  });
  wlan->add_subcommand("off", "switch the radio off")->callback([&context] {
    Switch(context, false);
  });
  const char* only_help = "only this one: wlanctl or batgauge";
  CLI::App* install =
      wlan->add_subcommand("install", "copy the libraries built beside handsetctl into \\Windows");
  install->add_option("--only", o->only, only_help);
  install->callback([&context, o] { Install(context, *o); });
  CLI::App* remove = wlan->add_subcommand("remove", "delete the libraries from \\Windows");
  remove->add_option("--only", o->only, only_help);
  remove->callback([&context, o] { Remove(context, *o); });
  // Show runs only when no subcommand was given, so on, off, install and remove print only their
  // own output.
  wlan->callback([&context, wlan] {
    if (wlan->get_subcommands().empty()) Show(context);
  });
}

}  // namespace handsetctl
