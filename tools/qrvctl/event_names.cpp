#include "tools/qrvctl/event_names.h"

#include <cstdio>

#include "qrvcm/include/qrvcm.h"

namespace qrvctl {
namespace {

const char* EventName(uintptr_t code) {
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
      return "(unknown event)";
  }
}

// The connection manager's names of its statuses.
const char* StatusName(intptr_t status) {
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

}  // namespace

std::string DescribeEvent(uintptr_t code, intptr_t detail) {
  char text[160];
  if (code == QRV_EVT_STATUS) {
    std::snprintf(text, sizeof text, "%lu %s 0x%02lX (%s)", static_cast<unsigned long>(code),
                  EventName(code), static_cast<unsigned long>(detail), StatusName(detail));
  } else {
    std::snprintf(text, sizeof text, "%lu %s %ld", static_cast<unsigned long>(code),
                  EventName(code), static_cast<long>(detail));
  }
  return text;
}

std::string DescribeResult(int32_t result) {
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
