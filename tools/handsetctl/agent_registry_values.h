// The registry values the agent reads, with the ones a new handset holds: one table for
// `handsetctl init` (which writes them) and `handsetctl summary` (which shows them).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace handsetctl {

struct AgentRegistryValue {
  platform::RegistryRoot root;
  std::string_view key;  // as the agent spells it
  std::string_view name;
  bool is_number;
  std::string_view text;  // the initial text value
  uint32_t number;        // the initial number value
  std::string_view meaning;
};

std::span<const AgentRegistryValue> AgentRegistryValues();

// registry.reg text with every value of the table; `battery_status` and `card_folder` replace
// the table's BatteryStatus and storage-card Folder.
std::string InitialRegistryText(uint32_t battery_status, const std::string& card_folder);

}  // namespace handsetctl
