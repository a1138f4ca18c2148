/*
 * Turns the portal library's notifications, result codes and connection states into the text the
 * portal application prints, and judges which events end a connect. Event codes the portal library
 * does not define fall through to the carrier library's names, so one lookup covers both code
 * spaces. DescribeEvent picks its format by code, and ConnectOutcome is the verdict that the
 * portal application's wait applies to each new event.
 */
#include "tools/portal/event_names.h"

#include <cstdio>

#include "runocm/include/runocm.h"
#include "tools/library_client/carrier_names.h"

namespace portal {
namespace {

// The portal library's own events; the carrier library's pass through it unchanged.
const char* EventName(uintptr_t code) {
  switch (code) {
    case RUNO_EVT_AUTHORIZING:
      return "RUNO_EVT_AUTHORIZING";
    case RUNO_EVT_PORTAL_498:
      return "RUNO_EVT_PORTAL_498";
    case RUNO_EVT_AUTH_FAILED:
      return "RUNO_EVT_AUTH_FAILED";
    case RUNO_EVT_AUTHORIZED:
      return "RUNO_EVT_AUTHORIZED";
    case RUNO_EVT_PORTAL_497:
      return "RUNO_EVT_PORTAL_497";
    default: {
      // Any other code, including the carrier's QRV_EVT_STATUS, is looked up among the carrier
      // library's names; a code that neither library knows prints as "unknown".
      const char* name = library_client::CarrierEventName(code);
      return name != nullptr ? name : "unknown";
    }
  }
}

}  // namespace

std::string DescribeEvent(uintptr_t code, intptr_t detail) {
  char text[160];
  // A status event's detail is the network status, shown as at least two hex digits followed by
  // its name; for example, detail 16 prints as 0x10.
  if (code == QRV_EVT_STATUS) {
    std::snprintf(text, sizeof text, "%lu %s 0x%02lx (%s)", static_cast<unsigned long>(code),
                  EventName(code), static_cast<unsigned long>(detail), library_client::NetworkStatusName(detail));
  } else if (code == RUNO_EVT_AUTH_FAILED) {
    // Only the two failure reasons named here get a suffix; any other detail prints as a bare
    // number.
    const char* why = detail == RUNOCM_ERROR_CONNECTING       ? " (RUNOCM_ERROR_CONNECTING)"
                      : detail == RUNOCM_ERROR_UNKNOWN_STATUS ? " (RUNOCM_ERROR_UNKNOWN_STATUS)"
                                                              : "";
    std::snprintf(text, sizeof text, "%lu %s %ld%s", static_cast<unsigned long>(code),
                  EventName(code), static_cast<long>(detail), why);
  } else {
    std::snprintf(text, sizeof text, "%lu %s %ld", static_cast<unsigned long>(code),
                  EventName(code), static_cast<long>(detail));
  }
  // snprintf cuts the text at 159 characters plus the terminator, and the array converts to a
  // std::string on return.
  return text;
}

std::string DescribeResult(int32_t result) {
  // Results that are not listed keep this text; the cases are literal numbers, except the
  // connecting error, which is taken from the library header.
  const char* meaning = "unknown code";
  switch (result) {
    case 0:
      meaning = "ok";
      break;
    case -1:
      meaning = "bad arguments";
      break;
    case -2:
      meaning = "the modem exchange failed";
      break;
    case -3:
      meaning = "no value";
      break;
    case RUNOCM_ERROR_CONNECTING:
      meaning = "the connection was not started (RUNOCM_ERROR_CONNECTING)";
      break;
    case -8:
      meaning = "already online with the same portal ID (--force authorises again)";
      break;
    case -10:
      meaning = "not online";
      break;
    case -12:
      meaning = "the query failed";
      break;
  }
  return std::to_string(result) + " " + meaning;
}

const char* StateName(int32_t state) {
  switch (state) {
    case ST_IDLE:
      return "ST_IDLE";
    case ST_CONNECTING:
      return "ST_CONNECTING";
    case ST_CONNECTED:
      return "ST_CONNECTED";
    case ST_AUTHORIZED:
      return "ST_AUTHORIZED";
    default:
      return "unknown";
  }
}

// Authorised ends the wait with success. Connected ends it only when no authorisation was asked
// for, because otherwise the authorisation events are still to come. Each listed failure or
// disconnect ends it with 1.
int ConnectOutcome(uintptr_t code, bool authorising) {
  switch (code) {
    case RUNO_EVT_AUTHORIZED:
      return 0;
    case QRV_EVT_CONNECTED:
      return authorising ? -1 : 0;
    case RUNO_EVT_PORTAL_497:
    case RUNO_EVT_PORTAL_498:
    case RUNO_EVT_AUTH_FAILED:
    case QRV_EVT_CONNECT_FAILED:
    case QRV_EVT_LINK_FAILED:
    case QRV_EVT_TIMEOUT:
    case QRV_EVT_DISCONNECTED:
      return 1;
    default:
      return -1;
  }
}

}  // namespace portal
