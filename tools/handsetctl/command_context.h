// What every handsetctl command shares: the handset named by --handset or HANDSET_ROOT, the exit
// code, and the one way errors are printed. Commands run on the main thread only.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "platform/device_profile.h"

namespace handsetctl {

// Exit codes of handsetctl.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // the command failed: no such value, no such window, ...
inline constexpr int kExitUsage = 2;    // bad arguments
inline constexpr int kExitHandset = 3;  // no handset, or a malformed one

struct CommandContext {
  std::string handset;  // --handset DIR; wins over HANDSET_ROOT
  std::string self;     // argv[0]
  int exit_code = kExitOk;
};

// Makes the handset of `context` this process's handset and loads its profile. On failure prints
// the problem (naming the file) and sets the exit code.
bool UseHandset(CommandContext& context, const platform::DeviceProfile** profile = nullptr);

// Prints "handsetctl: <message>" to standard error and sets the exit code.
void Fail(CommandContext& context, int exit_code, const std::string& message);

// A number as people write them on the command line: decimal, or hex after "0x". The whole text
// must be the number, and it must fit.
template <typename Unsigned>
bool ParseNumber(std::string_view text, Unsigned* value) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace handsetctl
