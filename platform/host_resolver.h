// The handset's name resolution: a host name to an IPv4 address with the host's resolver
// (/etc/hosts, DNS), for the programs that reach a server by name, such as the portal's
// authorisation server of device.ini ([portal] auth_host). Any thread; a lookup may block for as
// long as the host's resolver takes.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// The first IPv4 address the resolver gives for `host` (a name or a dotted address), as dotted
// text. kInvalid: empty, over 253 bytes, or holding a NUL; kNotFound: the name has no IPv4
// address; kTimedOut: the resolver could not answer now (try again later); kIoError otherwise.
Result ResolveHostIpv4(std::string_view host, std::string* address);

}  // namespace platform
