// handsetctl modem PORT [options]: runs the handset's modem on a pseudo-terminal behind PORT
// ("COM7:") until SIGINT or SIGTERM, answering the carrier's AT dialogue. Its answers start from
// the [modem] section of device.ini, then the options; while it runs they live in
// run/modem/<PORT>.ini, which `handsetctl modem PORT --change ...` (or an editor) rewrites and
// the modem reads again before every answer. What it sees goes to run/modem/<PORT>.log.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "handset/modem/pty_modem.h"
#include "platform/handset_root.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// Filled by CLI11 while parsing; the shorthand callbacks append to given in command-line order.
struct ModemOptions {
  std::string port;
  bool change = false;
  std::vector<std::string> sets;  // KEY=VALUE
  // Shorthands; each given one becomes a KEY=VALUE after the --set ones.
  std::vector<std::pair<std::string, std::string>> given;
};

// --set pairs are applied first, then the shorthands in the order they were given, so "--set
// level=-80 --level -95" applies -80 and then -95; the first bad pair stops with a usage exit, and
// neither caller then saves or opens anything.
bool ApplyOptions(CommandContext& context, const ModemOptions& o, handset::ModemSettings* s) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& set : o.sets) {
    // Only the first '=' splits, so "time=a=b" gives key time and value "a=b"; a pair with no '='
    // is rejected before any setting is applied.
    size_t eq = set.find('=');
    if (eq == std::string::npos) {
      Fail(context, kExitUsage, "--set takes KEY=VALUE, not \"" + set + "\"");
      return false;
    }
    pairs.emplace_back(set.substr(0, eq), set.substr(eq + 1));
  }
  pairs.insert(pairs.end(), o.given.begin(), o.given.end());
  for (const auto& [key, value] : pairs) {
    std::string error;
    if (!handset::SetModemSetting(s, key, value, &error)) {
      Fail(context, kExitUsage, error);
      return false;
    }
  }
  return true;
}

// Works only on the per-port file of a modem that is running, loading its "modem" section,
// applying the options and saving it back for the modem to read before its next answer.
void Change(CommandContext& context, const ModemOptions& o) {
  const std::string file = handset::ModemSettingsFile(o.port);
  if (!std::filesystem::exists(file)) {
    Fail(context, kExitFailed, "no modem runs on " + o.port + " (" + file + " is missing)");
    return;
  }
  handset::ModemSettings settings;
  std::string error;
  if (!handset::LoadModemSettings(file, "modem", &settings, &error)) {
    Fail(context, kExitFailed, error);
    return;
  }
  if (!ApplyOptions(context, o, &settings)) return;
  if (!handset::SaveModemSettings(file, settings, &error)) Fail(context, kExitFailed, error);
}

// Starts from device.ini's [modem] section, and a failure there exits with the handset code, not
// the general failure.
void Run(CommandContext& context, const ModemOptions& o) {
  handset::ModemSettings settings;
  std::string error;
  if (!handset::LoadModemSettings(platform::HandsetRoot() + "/device.ini", "modem", &settings,
                                  &error)) {
    Fail(context, kExitHandset, error);
    return;
  }
  if (!ApplyOptions(context, o, &settings)) return;

  // The stop signals arrive as a readable descriptor, so the modem's loop sees them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // The signals must be blocked before signalfd, or their default action would end the process
  // before the descriptor could report them.
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  int stop_fd = signalfd(-1, &stops, SFD_CLOEXEC);
  if (stop_fd < 0) {
    Fail(context, kExitFailed, "cannot watch for SIGINT and SIGTERM");
    return;
  }
  // Open sets up the terminal and the port link; Serve runs until stop_fd turns readable, and
  // Close follows it so the link goes away as the footer says.
  handset::PtyModem modem;
  if (!modem.Open(o.port, settings, &error)) {
    close(stop_fd);
    Fail(context, kExitFailed, error);
    return;
  }
  std::printf("modem for port %s\nlink: %s -> %s\nanswers: %s\nlog: %s\n", o.port.c_str(),
              modem.link().c_str(), modem.device().c_str(), modem.settings_file().c_str(),
              modem.log_file().c_str());
  // Flushed so a reader on a pipe sees the paths before Serve blocks.
  std::fflush(stdout);
  modem.Serve(stop_fd);
  modem.Close();
  close(stop_fd);
}

void Modem(CommandContext& context, const ModemOptions& o) {
  if (!UseHandset(context)) return;
  if (o.change) {
    Change(context, o);
  } else {
    Run(context, o);
  }
}

}  // namespace

// o is shared by the callback and the option callbacks, which run during parsing after this
// function has returned.
void AddModemCommand(CLI::App& app, CommandContext& context) {
  auto o = std::make_shared<ModemOptions>();
  CLI::App* cmd = app.add_subcommand(
      "modem", "run the handset's modem on a pseudo-terminal behind a port, until Ctrl-C");
  cmd->add_option("PORT", o->port, "the port name, e.g. COM7:")->required();
  cmd->add_flag("--change", o->change, "change the answers of the modem running on PORT, and exit");
  cmd->add_option("--set", o->sets,
                  "KEY=VALUE of the [modem] settings (subscriber, sid, nid, reg_zone, base_id, "
                  "pilot_pn, level, time, lower_case, delay_ms, late_ok_ms, "
                  "no_cr_after_pilot_pn, no_comma_after_time_tag, silent, garbage)");
  struct Valued {
    const char* option;
    const char* key;
    const char* help;
  };
  // Each of these options appends its key and value to given when CLI11 meets it, keeping the
  // command-line order.
  static constexpr Valued kValued[] = {
      {"--subscriber", "subscriber", "the number AT*QRV*DIAL reports"},
      {"--level", "level", "the signal in dBm AT*QRV*LEVEL=0 reports"},
      {"--time", "time", "the network time YYYYMMDDhhmmss, or now"},
      {"--delay-ms", "delay_ms", "hold every answer this long (the handset reads after 250 ms)"},
      {"--late-ok-ms", "late_ok_ms", "send the value at once and the final OK this much later"},
  };
  for (const Valued& v : kValued) {
    cmd->add_option_function<std::string>(
        v.option, [o, key = v.key](const std::string& value) { o->given.emplace_back(key, value); },
        v.help);
  }
  struct Flag {
    const char* option;
    const char* key;
    const char* help;
  };
  // These take no value; each given flag appends its key with "yes".
  static constexpr Flag kFlags[] = {
      {"--lower-case", "lower_case", "answer in lower case"},
      {"--no-cr-after-pilot-pn", "no_cr_after_pilot_pn",
       "end the location line with a bare line feed"},
      {"--no-comma-after-time-tag", "no_comma_after_time_tag",
       "a blank instead of the comma after the time tag"},
      {"--silent", "silent", "answer nothing"},
      {"--garbage", "garbage", "answer noise with no OK in it"},
  };
  for (const Flag& f : kFlags) {
    cmd->add_flag_callback(
        f.option, [o, key = f.key] { o->given.emplace_back(key, "yes"); }, f.help);
  }
  cmd->footer(
      "The port is the link run/ports/<PORT> to the terminal; it goes when the modem stops.\n"
      "Example: handsetctl modem COM7: --level -95 &  then  handsetctl modem COM7: --change "
      "--silent");
  // Modem runs only after parsing, when every --set and shorthand has been collected.
  cmd->callback([&context, o] { Modem(context, *o); });
}

}  // namespace handsetctl
