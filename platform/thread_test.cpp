/*
 * Tests ThreadHandle: a wait before and after the body ends, captures destroyed by the time a wait
 * succeeds, closing one copy while others and the thread go on, a body closing its own handle, and
 * an empty handle.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A gate the test opens to let a thread's body finish.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void Open() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
  // Blocks until Open; the predicate also lets through a caller that arrives after Open already
  // ran.
  void Pass() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
  }
};

TEST(ThreadHandle, WaitTimesOutWhileTheBodyRunsAndSucceedsOnceItEnded) {
  Gate gate;
  ThreadHandle thread;
  ASSERT_EQ(ThreadHandle::Start([&] { gate.Pass(); }, &thread), Result::kOk);
  // The body is held at the gate, so 50 ms pass with the thread still running.
  EXPECT_EQ(thread.Wait(50ms), Result::kTimedOut);
  EXPECT_FALSE(thread.Finished());
  gate.Open();
  EXPECT_EQ(thread.Wait(10s), Result::kOk);
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.Wait(0ms), Result::kOk) << "an ended thread stays ended";
}

TEST(ThreadHandle, CapturesAreGoneWhenTheWaitSeesTheEnd) {
  auto alive = std::make_shared<int>(1);
  std::weak_ptr<int> watch = alive;
  ThreadHandle thread;
  ASSERT_EQ(ThreadHandle::Start([kept = std::move(alive)] { (void)kept; }, &thread), Result::kOk);
  ASSERT_EQ(thread.Wait(10s), Result::kOk);
  // The lambda held the only other reference to the int, so it expires only if the thread
  // destroyed the body before the wait returned.
  EXPECT_TRUE(watch.expired());
}

TEST(ThreadHandle, ClosingLeavesTheThreadRunningAndCopiesValid) {
  Gate gate;
  std::atomic<bool> ran{false};
  ThreadHandle thread;
  ASSERT_EQ(ThreadHandle::Start(
                [&] {
                  gate.Pass();
                  ran = true;
                },
                &thread),
            Result::kOk);
  ThreadHandle copy = thread;
  thread.Close();
  EXPECT_FALSE(thread.valid());
  // Only the closed handle names nothing; the copy still shares the State.
  EXPECT_EQ(thread.Wait(0ms), Result::kInvalid);
  gate.Open();
  EXPECT_EQ(copy.Wait(10s), Result::kOk);
  EXPECT_TRUE(ran);
}

TEST(ThreadHandle, ABodyMayCloseItsOwnHandle) {
  std::mutex mutex;
  ThreadHandle recorded;  // the field a body clears itself, as a connect thread does
  ThreadHandle waiter;
  Gate started;
  {
    // The mutex, held until waiter has copied the handle, keeps the body from closing recorded
    // before that copy exists; the gate keeps the body waiting until the main thread has checked
    // IsCurrentThread.
    std::lock_guard lock(mutex);
    ASSERT_EQ(ThreadHandle::Start(
                  [&] {
                    started.Pass();
                    std::lock_guard inner(mutex);
                    EXPECT_TRUE(recorded.IsCurrentThread());
                    recorded.Close();
                  },
                  &recorded),
              Result::kOk);
    waiter = recorded;
  }
  EXPECT_FALSE(waiter.IsCurrentThread());
  started.Open();
  EXPECT_EQ(waiter.Wait(10s), Result::kOk);
  std::lock_guard lock(mutex);
  EXPECT_FALSE(recorded.valid());
}

TEST(ThreadHandle, AnEmptyHandleNamesNoThread) {
  ThreadHandle none;
  EXPECT_FALSE(none.valid());
  EXPECT_FALSE(none.Finished());
  EXPECT_FALSE(none.IsCurrentThread());
  EXPECT_EQ(none.Wait(10ms), Result::kInvalid);
}

}  // namespace
}  // namespace platform
