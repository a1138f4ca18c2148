// handsetctl power [show|set]: the handset's battery flag and battery life percentage. Programs
// that are running see a change at their next reading.
#include <cstdio>

#include "platform/power_status.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// -1 means the option was not given; Set then keeps the value it read.
struct PowerOptions {
  int battery_flag = -1;
  int life_percent = -1;
};

bool Read(CommandContext& context, platform::PowerStatus* status) {
  if (!UseHandset(context)) return false;
  std::string error;
  if (platform::ReadPowerStatus(status, &error) != platform::Result::kOk) {
    // An empty error text gets a fixed message, so the failure line is never blank.
    Fail(context, kExitHandset, error.empty() ? "the power status cannot be read" : error);
    return false;
  }
  return true;
}

void Show(CommandContext& context) {
  platform::PowerStatus status;
  if (!Read(context, &status)) return;
  // unsigned{} widens the uint8_t field for %u. Only the charging bit is named in the output.
  std::printf("battery_flag %u%s\n", unsigned{status.battery_flag},
              (status.battery_flag & platform::kBatteryFlagCharging) != 0 ? " (charging)" : "");
  std::printf("life_percent %u%s\n", unsigned{status.life_percent},
              status.life_percent == platform::kBatteryUnknown ? " (unknown)" : "");
}

// Reads the current status first, so an omitted option keeps its value. For example, giving only
// --life-percent 40 leaves battery_flag as read. With neither option given, it writes back what it
// read.
void Set(CommandContext& context, const PowerOptions& o) {
  platform::PowerStatus status;
  if (!Read(context, &status)) return;
  // The option checks limit both fields to 0..255, so the casts to uint8_t keep the number as
  // given.
  if (o.battery_flag >= 0) status.battery_flag = static_cast<uint8_t>(o.battery_flag);
  if (o.life_percent >= 0) status.life_percent = static_cast<uint8_t>(o.life_percent);
  if (platform::WritePowerStatus(status) != platform::Result::kOk) {
    Fail(context, kExitFailed, "cannot write " + platform::PowerStatusFile());
  }
}

}  // namespace

void AddPowerCommand(CLI::App& app, CommandContext& context) {
  auto o = std::make_shared<PowerOptions>();
  CLI::App* power = app.add_subcommand("power", "show and change the handset's battery status");
  power->callback([&context, power] {
    // A bare "power" with no subcommand shows the status, the same as "power show".
    if (power->get_subcommands().empty()) Show(context);
  });
  power->add_subcommand("show", "print the battery flag and percentage")->callback([&context] {
    Show(context);
  });
  CLI::App* set = power->add_subcommand("set", "change the battery flag and/or percentage");
  set->add_option("--battery-flag", o->battery_flag,
                  "1 high, 2 low, 4 critical, 8 charging (a bit), 128 no battery, 255 unknown")
      ->check(CLI::Range(0, 255));
  set->add_option("--life-percent", o->life_percent, "0 to 100, or 255 unknown")
      ->check(CLI::Range(0, 100) | CLI::IsMember({255}));
  set->callback([&context, o] { Set(context, *o); });
}

}  // namespace handsetctl
