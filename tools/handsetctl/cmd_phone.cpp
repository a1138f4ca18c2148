// handsetctl phone [show|set KEY VALUE|unset KEY]: what the handset's telephony library answers
// (no service, the network status byte, the profile text, the WIPI record). Programs that are
// running see a change at their next call.
#include <algorithm>
#include <cstdio>

#include "handset/orblib/phone_settings.h"
#include "platform/handset_root.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// Filled by both the set and unset subcommands through one shared object; only one subcommand runs
// per parse, so they never clash. For unset, value is ignored and Change gets std::nullopt
// instead.
struct PhoneOptions {
  std::string key;
  std::string value;
};

// "no-service" and "no_service" name the same setting.
std::string KeyName(std::string key) {
  // Only Change calls this. Show prints keys exactly as PhoneSettingKeys returns them.
  std::replace(key.begin(), key.end(), '-', '_');
  return key;
}

// On false the caller just returns: UseHandset has already decided, or a load error has been
// reported with kExitHandset and the library's message.
bool Load(CommandContext& context, handset::PhoneSettings* settings) {
  if (!UseHandset(context)) return false;
  std::string error;
  if (!handset::LoadPhoneSettings(platform::HandsetRoot(), settings, &error)) {
    Fail(context, kExitHandset, error);
    return false;
  }
  return true;
}

// Prints one line per key from PhoneSettingKeys, with "(none)" for a key that has no value. The
// wipi line comes from WipiAnswers, not from the key list.
void Show(CommandContext& context) {
  handset::PhoneSettings settings;
  if (!Load(context, &settings)) return;
  for (const std::string& key : handset::PhoneSettingKeys()) {
    std::optional<std::string> value = handset::PhoneSettingText(settings, key);
    std::printf("%-12s %s\n", key.c_str(), value ? value->c_str() : "(none)");
  }
  std::printf("%-12s %s\n", "wipi", settings.WipiAnswers() ? "answers" : "fails");
}

// Loads, changes one key, then saves, so the settings it does not touch are written back as they
// were loaded. A rejected key or value exits with kExitUsage; a failed save exits with
// kExitFailed.
void Change(CommandContext& context, const std::string& key,
            const std::optional<std::string>& value) {
  handset::PhoneSettings settings;
  std::string error;
  if (!Load(context, &settings)) return;
  if (!handset::SetPhoneSetting(&settings, KeyName(key), value, &error)) {
    Fail(context, kExitUsage, error);
    return;
  }
  if (!handset::SavePhoneSettings(platform::HandsetRoot(), settings, &error)) {
    Fail(context, kExitFailed, error);
  }
}

}  // namespace

void AddPhoneCommand(CLI::App& app, CommandContext& context) {
  auto o = std::make_shared<PhoneOptions>();
  std::string keys;
  // Builds the help text's key list, for example "a, b, c", with no leading separator.
  for (const std::string& key : handset::PhoneSettingKeys())
    keys += (keys.empty() ? "" : ", ") + key;
  CLI::App* phone = app.add_subcommand(
      "phone", "show and change what the handset's telephony library answers (" + keys + ")");
  phone->callback([&context, phone] {
    // A bare "phone" with no subcommand shows the settings, the same as "phone show".
    if (phone->get_subcommands().empty()) Show(context);
  });

  phone->add_subcommand("show", "print every setting")->callback([&context] { Show(context); });

  CLI::App* set = phone->add_subcommand(
      "set",
      "set one: no_service 0|1, net_status -128..127, profile TEXT, wipi_min TEXT, "
      "wipi_signal TEXT (e.g. 0,-80,3), wipi_time TEXT (0,YYYYMMDDhhmmss), wipi_fail 0|1");
  set->add_option("KEY", o->key, "the setting")->required();
  set->add_option("VALUE", o->value, "its value")->required();
  set->callback([&context, o] { Change(context, o->key, o->value); });

  CLI::App* unset = phone->add_subcommand("unset", "put one back to its default (none)");
  unset->add_option("KEY", o->key, "the setting")->required();
  unset->callback([&context, o] { Change(context, o->key, std::nullopt); });
}

}  // namespace handsetctl
