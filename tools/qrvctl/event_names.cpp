/*
 * Turns the carrier library's event codes, result codes and connection states into the text qrvctl
 * prints, and judges which events end a connect. DescribeEvent takes names from the shared carrier
 * list and shows a status event's detail as the network status. ConnectOutcome is the verdict
 * qrvctl's connect wait applies to each event together with its detail.
 */
#include "tools/qrvctl/event_names.h"

#include <cstdio>

#include "qrvcm/include/qrvcm.h"
#include "tools/library_client/carrier_names.h"

namespace qrvctl {

std::string DescribeEvent(uintptr_t code, intptr_t detail) {
  const char* name = library_client::CarrierEventName(code);
  // Codes missing from the carrier list still print, with this placeholder as the name.
  if (name == nullptr) name = "(unknown event)";
  char text[160];
  if (code == QRV_EVT_STATUS) {
    // The status detail is shown as at least two upper-case hex digits and then its name; for
    // example, 16 prints as 0x10.
    std::snprintf(text, sizeof text, "%lu %s 0x%02lX (%s)", static_cast<unsigned long>(code),
                  name, static_cast<unsigned long>(detail),
                  library_client::NetworkStatusName(detail));
  } else {
    std::snprintf(text, sizeof text, "%lu %s %ld", static_cast<unsigned long>(code),
                  name, static_cast<long>(detail));
  }
  return text;
}

std::string DescribeResult(int32_t result) {
  // Every case below sets a name, and the default covers any other result.
  const char* name = "";
  switch (result) {
    case QRV_OK:
      name = "QRV_OK";
      break;
    case QRV_ERR_ARGUMENT:
      name = "QRV_ERR_ARGUMENT";
      break;
    case QRV_ERR_MODEM:
      name = "QRV_ERR_MODEM";
      break;
    case QRV_ERR_NO_VALUE:
      name = "QRV_ERR_NO_VALUE";
      break;
    case QRV_ERR_NO:
      name = "QRV_ERR_NO";
      break;
    case QRV_ERR_BUSY:
      name = "QRV_ERR_BUSY";
      break;
    case QRV_ERR_ONLINE:
      name = "QRV_ERR_ONLINE";
      break;
    case QRV_ERR_OFFLINE:
      name = "QRV_ERR_OFFLINE";
      break;
    case QRV_ERR_BATTERY:
      name = "QRV_ERR_BATTERY";
      break;
    default:
      name = "(unknown result)";
      break;
  }
  return std::to_string(result) + " " + name;
}

const char* StateName(int32_t state) {
  switch (state) {
    case CS_IDLE:
      // Each returned name begins with a number written into the literal text rather than taken
      // from the constant.
      return "0 CS_IDLE";
    case CS_REQUESTED:
      return "1 CS_REQUESTED";
    case CS_DIALING:
      return "2 CS_DIALING";
    case CS_CONNECTED:
      return "4 CS_CONNECTED";
    case CS_SUSPENDED:
      return "7 CS_SUSPENDED";
    case CS_UNKNOWN:
      return "8 CS_UNKNOWN";
    default:
      return "(unknown state)";
  }
}

// Connected is the only success. A non-zero CONNECT_FAILED, a link failure, a disconnect, other or
// a time-out ends the wait with 1, and every other event keeps it going.
int ConnectOutcome(uintptr_t code, intptr_t detail) {
  switch (code) {
    case QRV_EVT_CONNECTED:
      return 0;
    case QRV_EVT_CONNECT_FAILED:
      // A missing destination or a refused request says 0 first; the final word follows.
      return detail == 0 ? -1 : 1;
    case QRV_EVT_LINK_FAILED:
    case QRV_EVT_DISCONNECTED:
    case QRV_EVT_OTHER:
    case QRV_EVT_TIMEOUT:
      return 1;
    default:
      return -1;
  }
}

}  // namespace qrvctl
