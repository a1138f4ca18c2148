/*
 * Keeps the stop as an atomic flag plus an eventfd that Raise makes readable and nothing drains,
 * so Pause, and any poll that also watches descriptor(), wakes the moment the stop is raised.
 * Without an eventfd, Pause is a plain sleep that looks at the flag only before and after.
 */
#include "runocm/auth_stop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

namespace runocm {

AuthStop::AuthStop() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AuthStop::~AuthStop() {
  if (descriptor_ >= 0) close(descriptor_);
}

void AuthStop::Raise() {
  raised_ = true;
  if (descriptor_ >= 0) {
    uint64_t one = 1;
    // Never read back: the descriptor stays readable for every later wait.
    while (write(descriptor_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
}

bool AuthStop::Pause(std::chrono::milliseconds pause) const {
  if (Raised()) return false;
  if (descriptor_ < 0) {
    std::this_thread::sleep_for(pause);
    return !Raised();
  }
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + pause;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return !Raised();
    pollfd p{descriptor_, POLLIN, 0};
    // `left` is truncated to whole milliseconds; the extra one lets the poll reach the deadline,
    // so the next pass finds none left instead of polling again.
    int n = poll(&p, 1, static_cast<int>(left.count()) + 1);
    if (n > 0 || Raised()) return false;
    if (n < 0 && errno != EINTR) return !Raised();
  }
}

}  // namespace runocm
