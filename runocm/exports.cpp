// The forwards to QRVCM with their codes narrowed to the library's own, and the application's
// kind and version.
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/text_field.h"
#include "runocm/export_guard.h"
#include "runocm/forwards.h"
#include "runocm/include/runocm.h"

using namespace runocm;

extern "C" {

// QRVCM's code is narrowed to this library's codes, and a throw answers kOffline (-10), the same
// code an offline handset gives.
RUNOCM_EXPORT int32_t RUNOIsOnline(void) {
  return NoThrow(kOffline, [] { return NarrowOffline(QrvIsOnline()); });
}

// The name is kept as it stands; a throw answers kQueryFailed, as the battery query does.
RUNOCM_EXPORT int32_t RUNOGetAntenaLevel(uint32_t* level) {
  return NoThrow(kQueryFailed, [&] { return NarrowAntennaLevel(QrvGetAntennaLevel(level)); });
}

RUNOCM_EXPORT int32_t RUNOGetBatteryLevel(uint32_t* percent) {
  return NoThrow(kQueryFailed, [&] { return NarrowBatteryLevel(QrvGetBatteryLevel(percent)); });
}

// Both counters go straight to QRVCM, and only its result code is narrowed.
RUNOCM_EXPORT int32_t RUNOGetStatistics(uint32_t* first, uint32_t* second) {
  return NoThrow(kOffline, [&] { return NarrowOffline(QrvGetStatistics(first, second)); });
}

// This is RUNOSetModemConfig2 with auto_find fixed at 0.
RUNOCM_EXPORT int32_t RUNOSetModemConfig(const char16_t* device_name, const char16_t* modem_type,
                                         int32_t reserved, uint32_t baud_rate,
                                         const char16_t* dial_number, const char16_t* nai,
                                         const char16_t* nai_password) {
  return NoThrow(kArgument, [&] {
    // 0: the settings are given by hand, no search for the modem.
    return NarrowModemConfig(QrvSetModemConfig(0, device_name, modem_type, reserved, baud_rate,
                                               dial_number, nai, nai_password));
  });
}

RUNOCM_EXPORT int32_t RUNOSetModemConfig2(int32_t auto_find, const char16_t* device_name,
                                          const char16_t* modem_type, int32_t reserved,
                                          uint32_t baud_rate, const char16_t* dial_number,
                                          const char16_t* nai, const char16_t* nai_password) {
  return NoThrow(kArgument, [&] {
    return NarrowModemConfig(QrvSetModemConfig(auto_find, device_name, modem_type, reserved,
                                               baud_rate, dial_number, nai, nai_password));
  });
}

RUNOCM_EXPORT int32_t RUNOGetModemConfig(int32_t* auto_find, char16_t* device_name,
                                         char16_t* modem_type, int32_t* reserved,
                                         uint32_t* baud_rate, char16_t* dial_number, char16_t* nai,
                                         char16_t* nai_password) {
  // The answer is 0 whatever QrvGetModemConfig returns or throws, so a caller cannot tell a failed
  // read from a good one.
  return NoThrow(0, [&] {
    QrvGetModemConfig(auto_find, device_name, modem_type, reserved, baud_rate, dial_number, nai,
                      nai_password);
    return 0;
  });
}

RUNOCM_EXPORT int32_t RUNOCheckNoSVC(void) {
  // TruthOf turns QRVCM's code into this library's answer, and a throw answers 0.
  return NoThrow(0, [] { return TruthOf(QrvCheckNoSVC()); });
}

RUNOCM_EXPORT int32_t RUNOIsPhoneActive(void) {
  return NoThrow(0, [] { return TruthOf(QrvIsPhoneActive()); });
}

RUNOCM_EXPORT int32_t RUNOSetAppKindNVersion(const char16_t* text) {
  // Unlike the other forwards, this one needs the instance and answers kArgument when it is
  // missing; text longer than AppKindText::kCapacity is cut.
  return Guarded(kArgument, [&](CAuthorize& instance) {
    instance.m_strAppKindNVersion.Set(qrvcm::CallerText(text, AppKindText::kCapacity));
    return 0;
  });
}

}  // extern "C"
