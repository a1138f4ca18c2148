// Whether a process of ours listens on TCP yet, read from what Linux shows of it under /proc:
// the socket descriptors it holds (/proc/PID/fd) and the listening sockets of its network
// (/proc/PID/net/tcp and tcp6). pcsync learns from it that the agent it started is ready, so
// that it neither sleeps blindly nor connects to another program's listener on the same address.
#pragma once

#include <sys/types.h>

#include <optional>

namespace pcsync {

// True when `pid` holds a listening TCP socket (IPv4 or IPv6, any address and port); false when
// it holds none (also when it has ended); none when this system does not show it.
std::optional<bool> ProcessListens(pid_t pid);

}  // namespace pcsync
