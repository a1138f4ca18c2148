// The connect calls, the disconnect, the on-demand authorisation and the last cookie, and what
// the hidden window does with QRVCM's connection events.
#include "runocm/authorize.h"
#include "runocm/export_guard.h"
#include "runocm/include/runocm.h"

namespace runocm {

void CAuthorize::OnConnectionEvent(int32_t, intptr_t) {
  // Reacting to QRVCM's events comes with the authorisation.
}

}  // namespace runocm

using namespace runocm;

extern "C" {

RUNOCM_EXPORT int32_t RUNOCheckUserNum(const char16_t*) {
  // Authorising again on demand comes with the authorisation.
  return -1;
}

RUNOCM_EXPORT int32_t RUNOConnectServer(struct HandsetWindow*, int32_t, const char16_t*,
                                        const char16_t*, int32_t) {
  return RUNOCM_ERROR_CONNECTING;
}

RUNOCM_EXPORT int32_t RUNOConnectServer2(struct HandsetWindow*, int32_t, const char16_t*,
                                         const char16_t*, int32_t, int32_t) {
  return RUNOCM_ERROR_CONNECTING;
}

RUNOCM_EXPORT int32_t RUNODisconnectServer(int32_t) { return -10; }

RUNOCM_EXPORT int32_t RUNOGetCookie(char16_t*) { return -10; }

}  // extern "C"
