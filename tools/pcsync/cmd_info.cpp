// pcsync info: who the handset is, what its player plays and how much room its storages have
// (0x201, 0x202, 0x203), for a person or, with --json, for a script.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/pcsync/common_options.h"
#include "tools/pcsync/device_records.h"
#include "tools/pcsync/output.h"
#include "tools/pcsync/sync_names.h"

namespace pcsync {
namespace {

// Indexed by the storage's position in the capacity records: position 0 is named internal,
// position 1 card.
constexpr const char* kStorageNames[] = {"internal", "card"};

// Gathers the three records. `OpenSession` fills `identity`, and `ReadDeviceInfo` fills `player`
// and `storages`.
struct DeviceInfo {
  DeviceIdentity identity;
  PlayerCapabilities player;
  StorageCapacities storages;
};

// A version digit the handset did not have reads -48 ("0" less "0" of a missing character).
std::string VersionText(const PlayerCapabilities& player) {
  // For example, a major digit of 2 and a minor digit of -48 read as "2.?".
  auto digit = [](int16_t value) {
    return value == -48 ? std::string("?") : std::to_string(value);
  };
  return digit(player.version_major) + "." + digit(player.version_minor);
}

// Numbers go out raw and handset strings pass through `HandsetNameForDisplay`. Unlike the text
// form, the version fields are not replaced with "?".
JsonObject Json(const DeviceInfo& info) {
  JsonObject j;
  j["ok"] = true;
  j["identity"] = {
      {"number_type", info.identity.number_type},
      {"subscriber_number", HandsetNameForDisplay(info.identity.subscriber_number)},
      {"model_name", HandsetNameForDisplay(info.identity.model_name)},
      {"user_agent", HandsetNameForDisplay(info.identity.user_agent)},
  };
  j["player"] = {
      {"version_major", info.player.version_major},
      {"version_minor", info.player.version_minor},
      {"min_bit_rate", info.player.min_bit_rate},
      {"max_bit_rate", info.player.max_bit_rate},
      {"min_sampling_rate", info.player.min_sampling_rate},
      {"max_sampling_rate", info.player.max_sampling_rate},
      {"codec_types", HandsetNameForDisplay(info.player.codec_types)},
  };
  // Set to an empty array first, so the key is an array even when no storage record came back.
  j["storages"] = JsonObject::array();
  for (size_t i = 0; i < info.storages.size(); ++i) {
    const StorageCapacity& s = info.storages[i];
    // Byte totals come from the record's own methods, so the JSON carries both the unit counts and
    // their byte equivalents.
    j["storages"].push_back({
        {"index", i},
        {"name", kStorageNames[i]},
        {"unit_bytes", s.unit_bytes},
        {"total_units", s.total_units},
        {"free_units", s.free_units},
        {"used_units", s.used_units},
        {"total_bytes", s.total_bytes()},
        {"free_bytes", s.free_bytes()},
        {"used_bytes", s.used_bytes()},
        {"name_room", s.name_room},
    });
  }
  return j;
}

// Builds the human report as three sections. Each value sits on a line behind a label padded to 18
// columns.
std::string Text(const DeviceInfo& info) {
  std::string out;
  auto line = [&out](const char* label, const std::string& value) {
    // Two spaces, an 18-wide label and a space make 21 characters plus the terminator, which fits
    // in 32. A longer label would be cut off by `snprintf`.
    char head[32];
    std::snprintf(head, sizeof head, "  %-18s ", label);
    out += head + value + "\n";
  };
  out += "Handset\n";
  line("subscriber number", HandsetNameForDisplay(info.identity.subscriber_number) + " (type " +
                                std::to_string(info.identity.number_type) + ")");
  line("model", HandsetNameForDisplay(info.identity.model_name));
  line("user agent", HandsetNameForDisplay(info.identity.user_agent));
  out += "Player\n";
  line("version", VersionText(info.player));
  line("bit rate", std::to_string(info.player.min_bit_rate) + " - " +
                       std::to_string(info.player.max_bit_rate) + " bit/s");
  line("sampling rate", std::to_string(info.player.min_sampling_rate) + " - " +
                            std::to_string(info.player.max_sampling_rate) + " Hz");
  line("codecs", HandsetNameForDisplay(info.player.codec_types));
  out += "Storage\n";
  for (size_t i = 0; i < info.storages.size(); ++i) {
    const StorageCapacity& s = info.storages[i];
    // A storage that reports no units at all, such as a missing card, is shown as unavailable
    // instead of as zero bytes.
    if (s.total_units == 0) {
      line(kStorageNames[i], "not available");
      continue;
    }
    line(kStorageNames[i], FormatByteCount(s.free_bytes()) + " free of " +
                               FormatByteCount(s.total_bytes()) + ", " +
                               FormatByteCount(s.used_bytes()) + " used");
  }
  // The name room is printed once, taken from the first storage record.
  line("name room", std::to_string(info.storages[0].name_room) + " bytes");
  return out;
}

// Reads the player and storage records; the session's start has read the identity, which
// teaches the handset its model and with it the card's folder.
int ReadDeviceInfo(SyncClient& client, DeviceInfo* info) {
  // The failure is sorted by this status. 0 is handed to the client's error report, success means
  // the record did not parse, and any other value is shown as the handset's answer.
  int16_t status = 0;
  auto player = ReadPlayerCapabilities(client, &status);
  // Storage is read only after the player record succeeds, so a player failure keeps the status
  // that read left behind.
  auto storages = player ? ReadStorageCapacity(client, &status) : std::nullopt;
  if (!storages) {
    if (status == 0) return ReportClientError(client);
    if (status == wire::kStatusSuccess) {
      PrintError("the handset's record is shorter than its layout");
    } else {
      PrintError("the handset answered status " + std::to_string(status));
    }
    return kExitFailureStatus;
  }
  // Nothing in `info` is written unless both reads succeeded.
  info->player = std::move(*player);
  info->storages = *storages;
  return kExitOk;
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* info = app.add_subcommand(
      "info", "Show the handset's identity, player capabilities and storage room (0x201-0x203)");
  // The session is opened for content use and fills the identity. Output is printed only when
  // every read succeeded.
  info->callback([&options] {
    SyncClient client;
    DeviceInfo device;
    if (int code = OpenSession(options, &client, SessionUse::kContent, &device.identity);
        code != kExitOk) {
      throw CLI::RuntimeError(code);
    }
    int code = ReadDeviceInfo(client, &device);
    if (code == kExitOk && JsonOutput()) {
      PrintJson(Json(device));
    } else if (code == kExitOk) {
      std::fputs(Text(device).c_str(), stdout);
    }
    // The read's result goes through `CloseSession`, and the code it returns becomes the exit
    // code, so a failed close can still make a successful read exit nonzero.
    code = CloseSession(options, &client, code);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
