// The handset's connection manager: the destination networks a data connection can go to, the
// connection names that map to them, asynchronous connection requests answered by status
// messages to the requesting window, and the dial-up links with their counters.
//
// What the network does is a setting of the handset, HANDSET_ROOT/network.ini, read afresh by
// every request:
//
//   [network]
//   destinations = ISP 설정, The Internet   ; descriptions, in index order; identifiers 1, 2, ...
//   connection_names = QRV IE GPRS = 1, 무선 인터넷 = 1   ; a name maps to a destination identifier
//   outcome = 0x10          ; the status a request ends in (0x10 connected, 0x21 failed, ...);
//                           ;   none: the request waits for `handsetctl net`
//   connect_after_ms = 200  ; when the outcome arrives
//   interface = lo          ; the host interface whose counters the dial-up link shows
//
// The state of the data connections is handset-wide: each connection is the file
// run/net/<pid>.<handle> ("status = 0x10", "network = 1", "flags = 0x10", "priority = 0x200"); a
// line written to run/net/<pid>.<handle>.send (a status number) is delivered by the owning process
// to its window as if the network had sent it. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/window.h"

namespace platform {

// Status values a connection reports (the message's first parameter).
inline constexpr uint32_t kConnectionUnknown = 0x00;
inline constexpr uint32_t kConnectionConnected = 0x10;
inline constexpr uint32_t kConnectionDisconnected = 0x20;
inline constexpr uint32_t kConnectionFailed = 0x21;

struct NetworkSettings {
  std::vector<std::string> destinations = {"ISP 설정", "The Internet"};
  std::vector<std::pair<std::string, uint32_t>> connection_names = {{"QRV IE GPRS", 1},
                                                                    {"무선 인터넷", 1}};
  bool has_outcome = true;
  uint32_t outcome = kConnectionConnected;
  uint32_t connect_after_ms = 200;
  std::string interface = "lo";
};

// Reads network.ini (missing: the defaults). False with *error naming the file and the key.
bool LoadNetworkSettings(NetworkSettings* settings, std::string* error);

struct DestinationNetwork {
  uint32_t id = 0;
  std::string description;  // UTF-8
};

// The destination network at `index` (0 upward); kNotFound past the last.
Result DestinationNetworkAt(uint32_t index, DestinationNetwork* network);

// The identifier a connection name maps to; kNotFound for an unknown name.
Result MapConnectionName(std::string_view name, uint32_t* network);

// The destination network an address ("http://host/...") goes to: the one described as
// "The Internet". kInvalid for an address without a scheme and host, kNotFound when the handset
// has no such destination.
Result MapNetworkAddress(std::string_view address, uint32_t* network);

struct ConnectionRequest {
  uint32_t network = 0;
  uint32_t flags = 0;
  uint32_t priority = 0;
  WindowHandle window = nullptr;  // receives `message` with the status as first parameter
  uint32_t message = 0;
};

// Starts a connection; its statuses arrive later at the window. kInvalid for an unknown network.
Result RequestConnection(const ConnectionRequest& request, uint32_t* handle);

// The last status of one of this process's connections; kNotFound for an unknown handle.
Result ConnectionStatusOf(uint32_t handle, uint32_t* status);

// Ends one of this process's connections (nothing more is posted for it).
Result ReleaseConnection(uint32_t handle);

struct LinkCounters {
  uint64_t frames_sent = 0;
  uint64_t frames_received = 0;
  uint64_t bytes_sent = 0;
  uint64_t bytes_received = 0;
};

// The counters of a host network interface (/sys/class/net/IF/statistics).
Result ReadInterfaceCounters(std::string_view interface, LinkCounters* counters);

struct DialUpLink {
  std::string connection;   // the connection's file name under run/net ("<pid>.<handle>")
  std::string entry_name;   // "Norvel"
  std::string device_type;  // "modem"
};

// The dial-up links of the handset: one for each connected connection of any process.
Result ListDialUpLinks(std::vector<DialUpLink>* links);

// The counters of the dial-up link: those of the interface the settings name.
Result DialUpLinkCounters(LinkCounters* counters);

// A data connection of any process of the handset.
struct ConnectionEntry {
  std::string name;  // "<pid>.<handle>"
  uint32_t pid = 0;
  uint32_t handle = 0;
  uint32_t status = kConnectionUnknown;
  uint32_t network = 0;
  uint32_t flags = 0;     // as requested
  uint32_t priority = 0;  // as requested
  bool owner_lives = false;
};

// Every connection of the handset, its owner alive or not.
Result ListConnections(std::vector<ConnectionEntry>* connections);

// Makes the process that owns `connection` ("<pid>.<handle>") deliver `status` to its window as
// if the network had sent it. kNotFound when no such connection lives; kTimedOut when the owner
// has not taken an earlier status within 2 s.
Result SendConnectionStatus(std::string_view connection, uint32_t status);

}  // namespace platform
