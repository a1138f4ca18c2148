/*
 * Turns device.ini text into a DeviceProfile, starting from the struct's defaults and overwriting
 * only the keys the file names. LoadDeviceProfile reads the whole file and hands it to
 * ParseDeviceProfile. That function drives ini_parse_string with OnKey as the per-key callback and
 * a ParseContext that carries the profile and the first error. Each known key goes through a
 * checker: ranged integer, byte size or "auto", card list, or host name. Unknown sections and keys
 * fall through untouched.
 */
#include "platform/device_profile.h"

#include <ini.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text_trim.h"

namespace platform {
namespace {

// Accepts decimal or 0x-prefixed hex with no sign or spaces, because from_chars must consume every
// character: "0x114000" parses in base 16 as "114000", while "-3" and "12k" fail. A bare "0x"
// stays base 10 and fails at the 'x'.
bool ParseUnsigned(const std::string& text, uint64_t* out) {
  if (text.empty()) return false;
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *out, base);
  return ec == std::errc() && end == digits.data() + digits.size();
}

struct ParseContext {
  DeviceProfile* profile;
  std::string error;
};

bool SetInt(const std::string& key, const std::string& value, int lo, int hi, int* out,
            std::string* error) {
  uint64_t v = 0;
  // The bounds are compared as uint64_t, which holds for the non-negative lo every caller passes;
  // for example, code_page = 0 fails as below 1.
  if (!ParseUnsigned(value, &v) || v < static_cast<uint64_t>(lo) || v > static_cast<uint64_t>(hi)) {
    *error = key + ": expected a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ", got \"" + value + "\"";
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

bool SetSize(const std::string& key, const std::string& value, std::optional<uint64_t>* out,
             std::string* error) {
  // "auto" clears the value so that the profile falls back to the host's figures, as the header
  // describes.
  if (value == "auto") {
    out->reset();
    return true;
  }
  uint64_t v = 0;
  if (!ParseUnsigned(value, &v)) {
    *error = key + ": expected a number of bytes or \"auto\", got \"" + value + "\"";
    return false;
  }
  *out = v;
  return true;
}

// A host name (letters, digits, "-", "_" and dots) or a dotted IPv4 address.
bool IsHostName(const std::string& value) {
  if (value.empty() || value.size() > 253 || value.front() == '.' || value.front() == '-')
    return false;
  for (char c : value) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// "Storage Card, SD Card ," yields {"Storage Card", "SD Card"}, because each piece is trimmed and
// empty pieces are dropped. An empty value yields an empty list, which replaces the default card.
std::vector<std::string> SplitCards(const std::string& value) {
  std::vector<std::string> cards;
  std::string_view rest = value;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string name = TrimmedText(rest.substr(0, comma));
    if (!name.empty()) cards.push_back(name);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return cards;
}

// An inih callback that returns 0 flags its line as bad. Once ctx->error is set, every later call
// returns 0 at once, so the first message is the one kept.
int OnKey(void* user, const char* section_c, const char* name_c, const char* value_c) {
  auto* ctx = static_cast<ParseContext*>(user);
  if (!ctx->error.empty()) return 0;
  // Only the value is trimmed. The key is formatted as "[device] code_page", the form every error
  // message and the tests rely on.
  std::string section = section_c, name = name_c, value = TrimmedText(value_c);
  std::string key = "[" + section + "] " + name;
  DeviceProfile& p = *ctx->profile;
  std::string& err = ctx->error;
  bool ok = true;
  if (section == "device") {
    if (name == "oem_info") {
      p.oem_info = value;
    } else if (name == "code_page") {
      ok = SetInt(key, value, 1, 65535, &p.code_page, &err);
    } else if (name == "screen_width") {
      ok = SetInt(key, value, 16, 8192, &p.screen_width, &err);
    } else if (name == "screen_height") {
      ok = SetInt(key, value, 16, 8192, &p.screen_height, &err);
    } else if (name == "menu_bar_height") {
      ok = SetInt(key, value, 0, 1024, &p.menu_bar_height, &err);
    } else if (name == "memory_available") {
      ok = SetSize(key, value, &p.memory_available, &err);
    }
  } else if (section == "sync") {
    if (name == "listen_address") {
      if (value.empty()) {
        err = key + ": expected an IPv4 address";
        ok = false;
      } else {
        p.listen_address = value;
      }
    } else if (name == "receive_pause_ms") {
      ok = SetInt(key, value, 0, 10000, &p.receive_pause_ms, &err);
    }
  } else if (section == "storage") {
    if (name == "cards") {
      p.cards = SplitCards(value);
    } else if (name == "internal_bytes") {
      ok = SetSize(key, value, &p.internal_bytes, &err);
    } else if (name == "card_bytes") {
      ok = SetSize(key, value, &p.card_bytes, &err);
    }
  } else if (section == "portal") {
    if (name == "auth_host") {
      if (IsHostName(value)) {
        p.auth_host = value;
      } else {
        err = key + ": expected a host name or an IPv4 address, got \"" + value + "\"";
        ok = false;
      }
    }
  }
  return ok ? 1 : 0;
}

}  // namespace

bool ParseDeviceProfile(const std::string& ini_text, DeviceProfile* profile, std::string* error) {
  *profile = DeviceProfile{};
  // The profile is reset to defaults first, so a reused struct keeps nothing from an earlier
  // parse.
  ParseContext ctx{profile, {}};
  // inih returns 0 on success, or else the number of the first bad line. A callback error is
  // checked first so that its key-naming message wins over a bare line number.
  int line = ini_parse_string(ini_text.c_str(), OnKey, &ctx);
  if (!ctx.error.empty()) {
    *error = ctx.error;
    return false;
  }
  if (line != 0) {
    *error = "line " + std::to_string(line) + ": not an INI line";
    return false;
  }
  return true;
}

bool LoadDeviceProfile(const std::string& handset_root, DeviceProfile* profile,
                       std::string* error) {
  std::string path = handset_root + "/device.ini";
  std::ifstream in(path, std::ios::binary);
  // An unreadable file still leaves the default profile in place beside the error, and errno from
  // the failed open supplies the reason.
  if (!in) {
    *profile = DeviceProfile{};
    *error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string inner;
  if (!ParseDeviceProfile(text.str(), profile, &inner)) {
    *error = path + ": " + inner;
    return false;
  }
  return true;
}

}  // namespace platform
