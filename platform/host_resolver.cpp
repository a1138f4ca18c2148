/*
 * Resolves a host name with getaddrinfo, restricted to IPv4. The resolver's error codes are mapped
 * to Result values, and the first address that can be printed is returned as dotted text.
 */
#include "platform/host_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

namespace platform {

Result ResolveHostIpv4(std::string_view host, std::string* address) {
  // Clearing first means every failure leaves *address empty.
  address->clear();
  if (host.empty() || host.size() > 253 || host.find('\0') != std::string_view::npos)
    return Result::kInvalid;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name(host);
  int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  switch (rc) {
    case 0:
      break;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return Result::kNotFound;
    case EAI_AGAIN:
      return Result::kTimedOut;
    case EAI_MEMORY:
      return Result::kNoMemory;
    default:
      return Result::kIoError;
  }
  Result r = Result::kNotFound;
  // A printable IPv4 entry ends the search. If no entry is printable, the result stays kNotFound.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
      *address = text;
      r = Result::kOk;
      break;
    }
  }
  // Reached on every path after a successful lookup, so the list is always freed.
  freeaddrinfo(found);
  return r;
}

}  // namespace platform
