// Threads with handles, for code that lives in someone else's process (the handset libraries):
// starting reports failure as a result (never throws), a handle can be waited on with a time-out
// and closed, and copies of a handle name the same thread. The thread's entry and exit code runs
// here, in the platform library, so once a wait has seen the thread end, none of the caller's
// code runs on it any more: a library may wait for its threads and then be unmapped.
// Any thread may use a handle; a thread may wait on or close its own handle.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/result.h"

namespace platform {

class ThreadHandle {
 public:
  ThreadHandle() = default;  // names no thread

  // Runs `body` on a new thread and makes *out name it. kNoMemory or kIoError when the thread
  // cannot be started (*out then names no thread and `body` never runs).
  static Result Start(std::function<void()> body, ThreadHandle* out);

  bool valid() const { return state_ != nullptr; }

  // kOk once the thread's body has returned (and everything it captured has been destroyed);
  // kTimedOut when `timeout` passed first; kInvalid for a handle that names no thread.
  Result Wait(std::chrono::milliseconds timeout) const;

  // Whether the body has returned. False for an empty handle.
  bool Finished() const;

  // True when called on the thread this handle names.
  bool IsCurrentThread() const;

  // Forgets the thread; it runs on until its body returns. Other copies stay valid.
  void Close() { state_.reset(); }

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
