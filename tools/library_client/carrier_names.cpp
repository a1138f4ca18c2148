/*
 * Turns numeric codes into fixed display names for logging. CarrierEventName covers the QRV_EVT_
 * constants from the carrier library's header and returns nullptr for any other code, so callers
 * must check for nullptr before printing. NetworkStatusName covers a fixed set of connection
 * status values and never returns nullptr; unknown values get a fallback phrase.
 */
#include "tools/library_client/carrier_names.h"

#include "qrvcm/include/qrvcm.h"

namespace library_client {

// The returned strings are literals and need no freeing; a code outside the listed constants gives
// nullptr.
const char* CarrierEventName(uintptr_t code) {
  switch (code) {
    case QRV_EVT_OTHER:
      return "QRV_EVT_OTHER";
    case QRV_EVT_RELAY:
      return "QRV_EVT_RELAY";
    case QRV_EVT_CONNECTED:
      return "QRV_EVT_CONNECTED";
    case QRV_EVT_DISCONNECTED:
      return "QRV_EVT_DISCONNECTED";
    case QRV_EVT_CONNECT_FAILED:
      return "QRV_EVT_CONNECT_FAILED";
    case QRV_EVT_DIALING:
      return "QRV_EVT_DIALING";
    case QRV_EVT_LINK_FAILED:
      return "QRV_EVT_LINK_FAILED";
    case QRV_EVT_TIMEOUT:
      return "QRV_EVT_TIMEOUT";
    case QRV_EVT_STATUS:
      return "QRV_EVT_STATUS";
    case QRV_EVT_PHONE_FLAG_SET:
      return "QRV_EVT_PHONE_FLAG_SET";
    case QRV_EVT_PHONE_FLAG_CLEAR:
      return "QRV_EVT_PHONE_FLAG_CLEAR";
    default:
      return nullptr;
  }
}

// Unlisted values, such as 0x23, fall through to a fixed text instead of a number, so the raw
// value is lost unless the caller prints it too.
const char* NetworkStatusName(intptr_t status) {
  switch (status) {
    case 0x00:
      return "unknown";
    case 0x10:
      return "connected";
    case 0x11:
      return "suspended";
    case 0x20:
      return "disconnected";
    case 0x21:
      return "connection failed";
    case 0x22:
      return "connection cancelled";
    case 0x24:
      return "no path to destination";
    case 0x25:
      return "waiting for path";
    case 0x26:
      return "waiting for phone";
    case 0x2A:
      return "link failed";
    case 0x2B:
      return "authentication failed";
    case 0x41:
      return "waiting for resource";
    case 0x42:
      return "waiting for network";
    default:
      return "not a status the library knows";
  }
}

}  // namespace library_client
