/*
 * Holds one fixed table of eleven registry values (root, key, name, whether a number, initial text
 * or number, and a meaning) that AgentRegistryValues hands out as a span. InitialRegistryText
 * walks the same table in order into a RegistryDocument, taking the battery status and the
 * storage-card folder from its arguments in place of the table's entries. It then serialises the
 * document and puts a two-line note right after its first line.
 */
#include "tools/handsetctl/agent_registry_values.h"

#include <array>

#include "platform/registry_text.h"

namespace handsetctl {
namespace {

using platform::RegistryRoot;
// Short names that keep each table row on one line.
constexpr RegistryRoot kLM = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kCR = RegistryRoot::kClassesRoot;

// Shared by the table rows and the comparisons in InitialRegistryText, so the two overrides match
// their rows by exact key text and name.
constexpr std::string_view kBatteryKey = "System\\State\\Hardware\\MITs";
constexpr std::string_view kCardKey = "\\System\\StorageManager\\Profiles\\SDMemory";

constexpr std::array<AgentRegistryValue, 11> kValues = {{
    {kLM, kBatteryKey, "BatteryStatus", true, "", 0, "battery state (low 4 bits; 2 and 4: low)"},
    {kLM, "\\HARDWARE", "MIN", false, "01012345678", 0, "subscriber number"},
    {kLM, "\\Software\\Norvel\\Apps\\RUNO Browser", "Ver", false, "21", 0, "browser version"},
    {kCR, "\\DCFFile", "TavioLocalPath", false, "\\My Documents\\Tavio", 0,
     "internal content folder"},
    {kCR, "\\DCFFile", "PlayerVer", false, "12", 0, "player version (major, minor)"},
    {kCR, "\\DCFFile", "MinBitRate", true, "", 32000, "lowest bit rate"},
    {kCR, "\\DCFFile", "MaxBitRate", true, "", 320000, "highest bit rate"},
    {kCR, "\\DCFFile", "MinSamplingRate", true, "", 8000, "lowest sampling rate"},
    {kCR, "\\DCFFile", "MaxSamplingRate", true, "", 44100, "highest sampling rate"},
    {kCR, "\\DCFFile", "CodecType", false, "MP3,AAC,WMA", 0, "codecs"},
    {kLM, kCardKey, "Folder", false, "Storage Card", 0, "storage card folder"},
}};

}  // namespace

std::span<const AgentRegistryValue> AgentRegistryValues() { return kValues; }

std::string InitialRegistryText(uint32_t battery_status, const std::string& card_folder) {
  platform::RegistryDocument doc;
  for (const AgentRegistryValue& v : kValues) {
    // string_view compares by content, so this picks the battery row whatever the key's storage.
    if (v.key == kBatteryKey && v.name == "BatteryStatus") {
      doc.SetNumber(v.root, v.key, v.name, battery_status);
    } else if (v.key == kCardKey && v.name == "Folder") {
      doc.SetText(v.root, v.key, v.name, card_folder);
    } else if (v.is_number) {
      doc.SetNumber(v.root, v.key, v.name, v.number);
    } else {
      doc.SetText(v.root, v.key, v.name, v.text);
    }
  }
  std::string text = doc.Serialize();
  // The header line stays first; the note goes right below it.
  size_t header_end = text.find('\n') + 1;
  text.insert(header_end,
              "; The registry of an emulated handset. Any process of the handset, handsetctl or a\n"
              "; text editor may change it; keep the file UTF-8.\n");
  return text;
}

}  // namespace handsetctl
