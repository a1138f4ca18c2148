// The device queries: location and subscriber number from the carrier library, completed from
// what it last saved in the shared key when it answers with zeros or nothing, and the network
// time.
#include "runocm/device_queries.h"

#include <array>

#include "qrvcm/base64.h"
#include "qrvcm/include/qrvcm.h"
#include "runocm/export_guard.h"
#include "runocm/result_codes.h"
#include "runocm/settings.h"
#include "runocm/text_buffers.h"

namespace runocm {
namespace {

// The caller's number buffer holds this many units, and both code-page conversions of the saved
// number stop at the same bound.
constexpr size_t kNumberUnits = 256;

}  // namespace

std::u16string SavedMinNo() {
  // ReadText takes a size in bytes, so a saved value longer than 255 units plus its terminator is
  // not read, and the answer is empty.
  std::array<char16_t, 256> stored{};  // 512 bytes
  if (!ReadText(kLM, kSharedKey, "DeviceMinNo", stored.data(), sizeof stored)) return {};
  // The Base64 text is narrowed, decoded and widened back, each step bounded by kNumberUnits.
  std::string number = base64::Decode(ToCodePage(stored.data(), kNumberUnits));
  return FromCodePage(number, kNumberUnits);
}

void CompleteLocation(QrvLocation* location) {
  // The carrier library's report is kept only when complete: {5,0,3,4,6} has a zero NID, so every
  // saved field replaces it.
  if (location->sid != 0 && location->nid != 0 && location->reg_zone != 0 &&
      location->base_id != 0 && location->pilot_pn != 0) {
    return;
  }
  ReadNumber(kLM, kSharedKey, "dwBaseID", &location->base_id);
  ReadNumber(kLM, kSharedKey, "dwNID", &location->nid);
  ReadNumber(kLM, kSharedKey, "dwPilotPn", &location->pilot_pn);
  ReadNumber(kLM, kSharedKey, "dwRegZone", &location->reg_zone);
  ReadNumber(kLM, kSharedKey, "dwSID", &location->sid);
}

}  // namespace runocm

using namespace runocm;

extern "C" {

RUNOCM_EXPORT int32_t RUNOGetLocation(QrvLocation* location) {
  return NoThrow(kModemFailed, [&] {
    QrvLocation own{};
    // Only kModemFailed stops here, and then the caller's record is never written; any other code
    // goes on and copies the report.
    if (QrvGetLocation(&own) == kModemFailed) return kModemFailed;
    *location = own;
    CompleteLocation(location);
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOGetMinNo(char16_t* number) {
  return NoThrow(kModemFailed, [&] {
    std::array<char16_t, kNumberUnits> own{};
    if (QrvGetMinNo(own.data()) == kModemFailed) return kModemFailed;
    // This keeps the text terminated even when the carrier library filled all 256 units.
    own.back() = u'\0';
    std::u16string found = own.data();
    // An empty answer, as on model codes that only store the number, falls back to the saved
    // Base64 copy.
    if (found.empty()) found = SavedMinNo();
    CopyOut(found, number, kNumberUnits);
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOGetCurrentTime(QrvSystemTime* time) {
  return NoThrow(kNoValue, [&] {
    QrvSystemTime own{};
    // Any non-zero code answers kNoValue and leaves the caller's record as it was, because the
    // answer lands in a local first.
    if (QrvGetCurrentTime(&own) != 0) return kNoValue;
    *time = own;
    return 0;
  });
}

}  // extern "C"
