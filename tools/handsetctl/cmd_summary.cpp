// handsetctl summary: what the handset is, what it holds, and what its programs will read.
#include <unistd.h>

#include <cstdio>

#include "platform/code_page.h"
#include "platform/handset_files.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "platform/window_directory.h"
#include "tools/handsetctl/agent_registry_values.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// Divides by 1024 until the value is below 1024 or the unit reaches TiB. For example, 1536 gives
// "1.5 KiB", 1023 gives "1023 bytes", and 2^52 stays at TiB as "4096.0 TiB". Below 1024 the exact
// integer is printed, not the double.
std::string FormatBytes(uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  char text[64];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  }
  return text;
}

// The figures always come from StorageFiguresOf. configured only decides whether the host-disk
// note is added, for example "4.0 GiB, 1.2 GiB free (the host disk's figures)" when no size is
// set.
std::string Storage(const std::string& folder, const std::optional<uint64_t>& configured) {
  std::u16string path;
  platform::Utf8ToUtf16(folder, &path);
  platform::StorageFigures figures;
  platform::Result r = platform::StorageFiguresOf(path, &figures);
  if (r != platform::Result::kOk)
    return std::string("unavailable (") + platform::ResultName(r) + ")";
  return FormatBytes(figures.total_bytes) + ", " + FormatBytes(figures.free_bytes) + " free" +
         (configured ? "" : " (the host disk's figures)");
}

// Uses the same order as "reg get": dword first, then text on kInvalid. Numbers print bare and
// text prints quoted. kNotFound gives "(missing)". Any other failure, including text that does not
// convert to UTF-8, gives "(unreadable)".
std::string RegistryValueText(const AgentRegistryValue& v) {
  uint32_t number = 0;
  platform::Result r = platform::ReadRegistryNumber(v.root, v.key, v.name, &number);
  if (r == platform::Result::kOk) return std::to_string(number);
  std::u16string text;
  if (r == platform::Result::kInvalid) r = platform::ReadRegistryText(v.root, v.key, v.name, &text);
  std::string utf8;
  if (r == platform::Result::kOk && platform::Utf16ToUtf8(text, &utf8) == platform::Result::kOk) {
    return "\"" + utf8 + "\"";
  }
  return r == platform::Result::kNotFound ? "(missing)" : "(unreadable)";
}

// The handset path must both resolve to a host path and exist on the handset. Execute permission
// is then tested with access(X_OK) on the resolved host path.
std::string ProgramState(std::u16string_view path) {
  std::string host;
  if (platform::ResolveHandsetPath(path, &host) != platform::Result::kOk ||
      !platform::HandsetFileExists(path)) {
    return "missing";
  }
  return access(host.c_str(), X_OK) == 0 ? "present" : "present but not executable";
}

// Problems of registry.reg that its readers skip silently.
std::string RegistryProblem() {
  std::string problem;
  const platform::Result r = platform::CheckRegistryFile(&problem);
  // An empty return means the file was read with no problem found, and Summary then prints no
  // registry.reg line.
  if (r == platform::Result::kNotFound) return "missing: every value reads as missing";
  if (!platform::Ok(r)) return std::string("unreadable: ") + platform::ResultName(r);
  return problem.empty() ? std::string() : problem + " (that line is ignored)";
}

void Summary(CommandContext& context) {
  const platform::DeviceProfile* p = nullptr;
  if (!UseHandset(context, &p)) return;
  // Matches the model by substring anywhere in the OEM text; HX-715 is tested before HX-710. Any
  // other text leaves oem_model empty.
  const std::string oem_model = p->oem_info.find("HX-715") != std::string::npos   ? "HX-715"
                                : p->oem_info.find("HX-710") != std::string::npos ? "HX-710"
                                                                                  : "";
  std::printf("Handset     %s\n", platform::HandsetRoot().c_str());
  std::printf("OEM text    %s (%s)\n", p->oem_info.c_str(),
              oem_model.empty() ? "not a model the agent runs on"
                                : (oem_model + ", the agent runs on it").c_str());
  std::printf("Screen      %d x %d pixels, menu bar %d\n", p->screen_width, p->screen_height,
              p->menu_bar_height);
  std::printf("Code page   %d (%s)\n", p->code_page,
              platform::CodePageCharset(p->code_page).c_str());
  std::printf("Memory      %s\n", p->memory_available
                                      ? (FormatBytes(*p->memory_available) + " available").c_str()
                                      : "the host's available memory");
  std::printf("Sync        %s port 5010, %d ms pause before each receive\n",
              p->listen_address.c_str(), p->receive_pause_ms);
  platform::DirectoryWindow agent;
  const bool agent_runs =
      platform::Ok(platform::FindHandsetWindow("DEVICEAGENT_CLASS", nullptr, &agent));
  // The screen file is only checked for existence. It decides whether the not-running line warns
  // that the picture is stale.
  const bool screen_drawn = access((platform::RunDir() + "/screen.raw").c_str(), F_OK) == 0;
  if (agent_runs) {
    std::printf("Agent       DeviceAgent runs (pid %d)\n", agent.pid);
  } else {
    std::printf("Agent       not running%s\n",
                screen_drawn ? "; the screen shows what was drawn last, not a live agent" : "");
  }

  std::printf("\nStorage\n");
  // Internal storage is measured at the handset root "\\", and each card at "\\" plus its name,
  // e.g. "\\Card" for a card named Card.
  std::printf("  internal            %s\n", Storage("\\", p->internal_bytes).c_str());
  if (p->cards.empty()) std::printf("  (no storage card)\n");
  for (const std::string& card : p->cards) {
    std::printf("  %-19s %s\n", card.c_str(), Storage("\\" + card, p->card_bytes).c_str());
  }

  std::printf("\nRegistry values the agent reads (%s)\n", platform::RegistryFile().c_str());
  std::string problem = RegistryProblem();
  if (!problem.empty()) std::printf("  registry.reg: %s\n", problem.c_str());
  for (const AgentRegistryValue& v : AgentRegistryValues()) {
    // Drops one leading backslash from the key, so a key "\\Software\\X" prints as root name +
    // "\\Software\\X" without a doubled separator.
    std::string where = std::string(platform::RegistryRootName(v.root)) + "\\" +
                        std::string(v.key.starts_with("\\") ? v.key.substr(1) : v.key);
    std::printf("  %-58s %-15s = %s  (%s)\n", where.c_str(), std::string(v.name).c_str(),
                RegistryValueText(v).c_str(), std::string(v.meaning).c_str());
  }

  std::printf("\nMessage programs\n");
  // Both program paths are fixed here; ProgramState reports "missing", "present", or "present but
  // not executable" for each.
  std::printf("  \\Windows\\MsgBox.exe   %s\n", ProgramState(u"\\Windows\\MsgBox.exe").c_str());
  std::printf("  \\Windows\\MsgBox2.exe  %s\n", ProgramState(u"\\Windows\\MsgBox2.exe").c_str());
}

}  // namespace

void AddSummaryCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd =
      app.add_subcommand("summary",
                         "show the handset: model, screen, code page, address, storages, registry "
                         "values the agent reads and the message programs");
  cmd->callback([&context] { Summary(context); });
}

}  // namespace handsetctl
