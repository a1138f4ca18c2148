// The dial-up link's counters while this library's connection is up.
#include "qrvcm/statistics.h"

#include <string>
#include <vector>

#include "platform/connection_manager.h"
#include "qrvcm/data_connection.h"

namespace qrvcm {
namespace {

// The link a dial-up connection of the handset stands for: its process and handle.
uintptr_t LinkHandleOf(const platform::DialUpLink& link) {
  uint64_t pid = 0, handle = 0;
  size_t dot = link.connection.find('.');
  try {
    pid = std::stoull(link.connection.substr(0, dot));
    handle = dot == std::string::npos ? 0 : std::stoull(link.connection.substr(dot + 1));
  } catch (...) {
    return 0;
  }
  return static_cast<uintptr_t>((pid << 32) | (handle & 0xFFFFFFFF));
}

}  // namespace

void OrderCounters(uint32_t frames_sent, uint32_t bytes_received, uint32_t bytes_sent,
                   uint32_t* first, uint32_t* second) {
  *first = frames_sent;
  *second = bytes_received;
  if (!(*first > *second)) {
    *first = bytes_received;
    *second = bytes_sent;
  }
}

int32_t CDataConnection::Statistics(uint32_t* first, uint32_t* second) {
  if (OnlineTest() != QRV_OK) return QRV_ERR_OFFLINE;
  std::vector<platform::DialUpLink> links;
  if (platform::Ok(platform::ListDialUpLinks(&links))) {
    for (const platform::DialUpLink& link : links) {
      if (link.entry_name == "Norvel" && link.device_type == "modem") {
        uintptr_t found = LinkHandleOf(link);
        if (found != 0) {
          m_hLink = found;
          break;
        }
      }
    }
  }
  // With no link listed now, the one found by an earlier call is asked.
  if (m_hLink.load() == 0) return QRV_ERR_OFFLINE;
  platform::LinkCounters counters;
  platform::DialUpLinkCounters(&counters);  // the figures stay 0 should it fail
  // The link's counters are 32 bits wide and wrap.
  const auto frames_sent = static_cast<uint32_t>(counters.frames_sent);
  const auto bytes_received = static_cast<uint32_t>(counters.bytes_received);
  const auto bytes_sent = static_cast<uint32_t>(counters.bytes_sent);
  OrderCounters(frames_sent, bytes_received, bytes_sent, first, second);
  return QRV_OK;
}

}  // namespace qrvcm
