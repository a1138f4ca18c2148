// The stop of the authorisation threads: raised once, when the library is about to leave the
// process, it ends every pause and every network wait of a running authorisation at once, so the
// library can wait for its threads to end before its code goes. Raise and the waits may be called
// from any thread.
#pragma once

#include <atomic>
#include <chrono>

namespace runocm {

class AuthStop {
 public:
  AuthStop();
  ~AuthStop();
  AuthStop(const AuthStop&) = delete;
  AuthStop& operator=(const AuthStop&) = delete;

  void Raise();
  bool Raised() const { return raised_.load(); }

  // Sleeps for `pause`; false when the stop is (or becomes) raised.
  bool Pause(std::chrono::milliseconds pause) const;

  // A descriptor that turns readable once the stop is raised (and stays so), to wait on beside a
  // socket; -1 when none could be made (waits then end only when their bound runs out).
  int descriptor() const { return descriptor_; }

 private:
  std::atomic<bool> raised_{false};
  int descriptor_ = -1;
};

}  // namespace runocm
