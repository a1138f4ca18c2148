// The telephony library's entry points: each reads the handset's phone settings afresh.
#include "handset/orblib/include/orblib.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "handset/orblib/phone_settings.h"
#include "platform/debug.h"
#include "platform/handset_root.h"

namespace {

// The settings of this process's handset; the defaults (nothing to report) when there is none
// or the file is malformed.
handset::PhoneSettings Current() {
  handset::PhoneSettings settings;
  const std::string& root = platform::HandsetRoot();
  std::string error;
  if (!root.empty() && !handset::LoadPhoneSettings(root, &settings, &error)) {
    platform::DebugPrint("telephony: %s", error.c_str());
    settings = handset::PhoneSettings{};
  }
  return settings;
}

// A length byte and the text after it, cut to `limit` bytes.
void PutText(uint8_t* record, size_t length_at, size_t text_at, size_t limit,
             const std::optional<std::string>& text) {
  size_t length = text ? std::min(text->size(), limit) : 0;
  record[length_at] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(record + text_at, text->data(), length);
}

}  // namespace

extern "C" {

ORBLIB_EXPORT int32_t OrbCheckNoSVC(uint32_t* no_service) {
  if (no_service == nullptr) return -1;
  try {
    if (Current().no_service) *no_service = 1;
    return 0;
  } catch (...) {
    return -1;
  }
}

ORBLIB_EXPORT int32_t OrbDOMESTICGetNetStatus(uint8_t* status) {
  if (status == nullptr) return -1;
  try {
    status[0] = static_cast<uint8_t>(static_cast<int8_t>(Current().net_status));
    return 0;
  } catch (...) {
    return -1;
  }
}

ORBLIB_EXPORT int32_t OrbDOMESTICGetPROFILEURI(char* profile) {
  if (profile == nullptr) return -1;
  try {
    handset::PhoneSettings settings = Current();
    if (!settings.profile) return -1;
    size_t length = std::min(settings.profile->size(), size_t{ORB_PROFILE_URI_BYTES - 1});
    std::memcpy(profile, settings.profile->data(), length);
    profile[length] = '\0';
    return 0;
  } catch (...) {
    return -1;
  }
}

ORBLIB_EXPORT int32_t OrbDOMESTICGetWIPIRequest(uint8_t* record) {
  if (record == nullptr) return -1;
  try {
    handset::PhoneSettings settings = Current();
    if (!settings.WipiAnswers()) return -1;
    std::memset(record, 0, ORB_WIPI_RECORD_BYTES);
    // The MIN's field keeps a byte for the terminator its readers add.
    PutText(record, ORB_WIPI_MIN_LENGTH, ORB_WIPI_MIN, ORB_WIPI_MIN_FIELD - 1, settings.wipi_min);
    PutText(record, ORB_WIPI_SIGNAL_LENGTH, ORB_WIPI_SIGNAL, ORB_WIPI_SIGNAL_FIELD,
            settings.wipi_signal);
    PutText(record, ORB_WIPI_TIME_LENGTH, ORB_WIPI_TIME, ORB_WIPI_TIME_FIELD, settings.wipi_time);
    return 0;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
