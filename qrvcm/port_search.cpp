// The port search of CModemChannel: where a candidate port name leads in the handset's driver
// lists. The active-driver list names each device ("NAME") and its driver's own key ("Key", which
// may hold the modem's "FriendlyName"); the external-modem list names a port ("Port") and its
// "FriendlyName".
#include <array>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/registry.h"
#include "qrvcm/model_code.h"
#include "qrvcm/modem_channel.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

constexpr std::string_view kActiveDriversKey = "Drivers\\Active";
constexpr std::string_view kExtModemsKey = "ExtModems";

// Registry texts are read into 512-byte buffers.
using SettingBuffer = std::array<char16_t, 256>;

bool ReadSetting(std::string_view key, std::string_view name, std::u16string* text) {
  SettingBuffer buffer{};
  if (!ReadText(kLM, key, name, buffer.data(), sizeof buffer)) return false;
  *text = buffer.data();
  return true;
}

// The subkey paths of `key`, in index order; none when it does not exist.
std::vector<std::string> Subkeys(std::string_view key) {
  std::vector<std::string> names;
  if (platform::ListRegistrySubkeys(kLM, key, &names) != platform::Result::kOk) return {};
  for (std::string& name : names) name = std::string(key) + "\\" + name;
  return names;
}

// These models' active-driver entries carry another device's friendly name.
bool IgnoresDriverFriendlyName(int32_t model_code) { return model_code >= 8 && model_code <= 10; }

}  // namespace

bool CModemChannel::SearchPort(const char16_t* candidate) {
  std::u16string_view wanted = CallerText(candidate);
  if (wanted.empty()) return false;
  bool found = false;
  std::u16string driver_key;
  bool have_driver_key = false;
  for (const std::string& entry : Subkeys(kActiveDriversKey)) {
    std::u16string name;
    if (!ReadSetting(entry, "NAME", &name) || name != wanted) continue;
    m_strPortName.Set(wanted);
    found = true;
    have_driver_key = ReadSetting(entry, "Key", &driver_key);
    break;
  }
  std::string driver_path;
  std::u16string friendly_name;
  if (have_driver_key && platform::Ok(platform::Utf16ToUtf8(driver_key, &driver_path)) &&
      ReadSetting(driver_path, "FriendlyName", &friendly_name) &&
      !IgnoresDriverFriendlyName(CurrentModelCode())) {
    m_strDeviceName.Set(friendly_name);
    return true;
  }
  for (const std::string& entry : Subkeys(kExtModemsKey)) {
    std::u16string port;
    if (!ReadSetting(entry, "Port", &port) || port != wanted) continue;
    m_strPortName.Set(wanted);
    found = true;
    if (ReadSetting(entry, "FriendlyName", &friendly_name)) m_strDeviceName.Set(friendly_name);
    break;
  }
  return found;
}

}  // namespace qrvcm
