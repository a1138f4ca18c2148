// The device queries: location and subscriber number from the carrier library, completed from
// what it last saved in the shared key when it answers with zeros or nothing, and the network
// time.
#include <array>
#include <string>

#include "qrvcm/base64.h"
#include "qrvcm/include/qrvcm.h"
#include "runocm/export_guard.h"
#include "runocm/settings.h"
#include "runocm/text_buffers.h"

namespace runocm {
namespace {

constexpr int32_t kModemFailed = -2;
constexpr int32_t kNoValue = -3;
constexpr size_t kNumberUnits = 256;

// The subscriber number the carrier library saved, Base64 in "DeviceMinNo"; empty when missing.
std::u16string SavedMinNo() {
  std::array<char16_t, 256> stored{};  // 512 bytes
  if (!ReadText(kLM, kSharedKey, "DeviceMinNo", stored.data(), sizeof stored)) return {};
  std::string number = base64::Decode(ToCodePage(stored.data(), kNumberUnits));
  return FromCodePage(number, kNumberUnits);
}

}  // namespace
}  // namespace runocm

using namespace runocm;

extern "C" {

RUNOCM_EXPORT int32_t RUNOGetLocation(QrvLocation* location) {
  return NoThrow(kModemFailed, [&] {
    QrvLocation own{};
    if (QrvGetLocation(&own) == kModemFailed) return kModemFailed;
    *location = own;
    if (own.sid != 0 && own.nid != 0 && own.reg_zone != 0 && own.base_id != 0 &&
        own.pilot_pn != 0) {
      return 0;
    }
    // Any zero: every saved value replaces its field, zero or not.
    ReadNumber(kLM, kSharedKey, "dwBaseID", &location->base_id);
    ReadNumber(kLM, kSharedKey, "dwNID", &location->nid);
    ReadNumber(kLM, kSharedKey, "dwPilotPn", &location->pilot_pn);
    ReadNumber(kLM, kSharedKey, "dwRegZone", &location->reg_zone);
    ReadNumber(kLM, kSharedKey, "dwSID", &location->sid);
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOGetMinNo(char16_t* number) {
  return NoThrow(kModemFailed, [&] {
    std::array<char16_t, kNumberUnits> own{};
    if (QrvGetMinNo(own.data()) == kModemFailed) return kModemFailed;
    own.back() = u'\0';
    std::u16string found = own.data();
    if (found.empty()) found = SavedMinNo();
    CopyOut(found, number, kNumberUnits);
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOGetCurrentTime(QrvSystemTime* time) {
  return NoThrow(kNoValue, [&] {
    QrvSystemTime own{};
    if (QrvGetCurrentTime(&own) != 0) return kNoValue;
    *time = own;
    return 0;
  });
}

}  // extern "C"
