// The WLAN radio, through the handset's WLAN management library "\windows\wlanctl.dll", loaded
// by path for each call and released before it returns. Without it, or without the
// battery-gauge library "\windows\batgauge.dll" beside it, the radio's state cannot be known.
#include <cstdint>

#include "platform/loadable_module.h"
#include "runocm/export_guard.h"

namespace runocm {
namespace {

constexpr std::u16string_view kWlanLibrary = u"\\windows\\wlanctl.dll";
constexpr std::u16string_view kBatteryGaugeLibrary = u"\\windows\\batgauge.dll";

constexpr int32_t kRadioOff = 0;
constexpr int32_t kRadioOn = 1;
constexpr int32_t kRadioUnknown = 2;

using StatusEntry = int32_t (*)(uint32_t* on);
using OnOffEntry = int32_t (*)(int32_t state);

// One load of a handset library, released when it goes.
class LoadedModule {
 public:
  explicit LoadedModule(std::u16string_view path) {
    if (platform::LoadHandsetModule(path, &module_) != platform::Result::kOk) module_ = nullptr;
  }
  ~LoadedModule() { platform::UnloadHandsetModule(module_); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool loaded() const { return module_ != nullptr; }

  template <typename Entry>
  Entry Find(const char* name) const {
    void* entry = nullptr;
    if (module_ == nullptr ||
        platform::FindModuleEntry(module_, name, &entry) != platform::Result::kOk) {
      return nullptr;
    }
    return reinterpret_cast<Entry>(entry);
  }

 private:
  HandsetModule* module_ = nullptr;
};

}  // namespace
}  // namespace runocm

using namespace runocm;

extern "C" {

RUNOCM_EXPORT int32_t RUNOCheckWLanPower(void) {
  return NoThrow(kRadioUnknown, [] {
    {
      // Both libraries present, or the handset cannot tell.
      LoadedModule gauge(kBatteryGaugeLibrary);
      LoadedModule wlan(kWlanLibrary);
      if (!gauge.loaded() || !wlan.loaded()) return kRadioUnknown;
    }
    LoadedModule wlan(kWlanLibrary);
    auto status = wlan.Find<StatusEntry>("WNICStatus");
    if (status == nullptr) return kRadioOff;
    uint32_t on = 0;
    if (status(&on) == 0) return kRadioUnknown;
    return on != 0 ? kRadioOn : kRadioOff;
  });
}

RUNOCM_EXPORT int32_t RUNOSetWLanPowerOnOff(int32_t state) {
  return NoThrow(0, [&] {
    LoadedModule wlan(kWlanLibrary);
    auto on_off = wlan.Find<OnOffEntry>("WNICOnOff");
    if (on_off == nullptr) return 0;
    return on_off(state);
  });
}

}  // extern "C"
