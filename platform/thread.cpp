/*
 * Runs each body on a detached pthread and tracks its end through a State shared by every handle
 * copy and by the running thread, so the State outlives a closed handle. Start hands the new
 * thread a heap StartRecord holding that State; the thread takes the body out, runs it, destroys
 * it and only then marks it finished and wakes waiters. Wait, Finished and IsCurrentThread read
 * that state under the State's mutex.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

namespace platform {

struct ThreadHandle::State {
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  pthread_t thread{};
  std::function<void()> body;
};

namespace {

struct StartRecord {
  std::shared_ptr<ThreadHandle::State> state;
};

void* RunThread(void* argument) {
  std::shared_ptr<ThreadHandle::State> state;
  {
    // The new thread owns the record from here on; when the start fails, Start deletes it instead.
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(argument));
    state = std::move(record->state);
  }
  std::function<void()> body;
  {
    std::lock_guard lock(state->mutex);
    body = std::move(state->body);
  }
  try {
    body();
  } catch (...) {
    // A body must not throw; the thread still ends in order.
  }
  // What the body captured belongs to its caller's code: destroy it before anyone hears of the end.
  body = nullptr;
  {
    std::lock_guard lock(state->mutex);
    state->finished = true;
  }
  state->ended.notify_all();
  return nullptr;
}

}  // namespace

Result ThreadHandle::Start(std::function<void()> body, ThreadHandle* out) {
  *out = ThreadHandle();
  auto state = std::make_shared<State>();
  state->body = std::move(body);
  // nothrow makes an allocation failure a result rather than an exception.
  auto* record = new (std::nothrow) StartRecord{state};
  if (record == nullptr) return Result::kNoMemory;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete record;
    return Result::kIoError;
  }
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int error;
  {
    // The new thread may read `thread` before pthread_create returns here.
    std::lock_guard lock(state->mutex);
    error = pthread_create(&thread, &attributes, RunThread, record);
    if (error == 0) state->thread = thread;
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete record;
    // EAGAIN, the system running out of threads or resources, maps to kNoMemory; any other error
    // maps to kIoError.
    return error == EAGAIN ? Result::kNoMemory : Result::kIoError;
  }
  out->state_ = std::move(state);
  return Result::kOk;
}

Result ThreadHandle::Wait(std::chrono::milliseconds timeout) const {
  if (state_ == nullptr) return Result::kInvalid;
  std::unique_lock lock(state_->mutex);
  return state_->ended.wait_for(lock, timeout, [&] { return state_->finished; })
             ? Result::kOk
             : Result::kTimedOut;
}

bool ThreadHandle::Finished() const {
  if (state_ == nullptr) return false;
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

bool ThreadHandle::IsCurrentThread() const {
  if (state_ == nullptr) return false;
  std::lock_guard lock(state_->mutex);
  // The finished check stops a match after the body ended, when the id of a detached thread may be
  // reused by another thread.
  return pthread_equal(state_->thread, pthread_self()) != 0 && !state_->finished;
}

}  // namespace platform
