/*
 * Exercises the per-thread message queue on the test's own thread through one window class. Its
 * procedure records every message except create and destroy into the fixture's seen_, through the
 * g_seen pointer set in SetUp. The queue belongs to the thread and outlives each test, so each
 * test destroys its window and drains or takes what it queued. Posted order, cross-thread sends,
 * quit codes, timers with and without callbacks, forged timer messages, forbidden ids and painting
 * are covered.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/window.h"

namespace platform {
namespace {

struct Seen {
  uint32_t id;
  uintptr_t first;
  intptr_t second;
  std::thread::id thread;
};

std::vector<Seen>* g_seen = nullptr;
WindowHandle g_found_during_create = nullptr;

// Besides recording, it answers -1 to a creation whose second parameter is -1, which makes
// CreateHandsetWindow fail, and answers twice first for kFirstUser + 7, so a send of 21 answers
// 42.
intptr_t RecordingProcedure(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second) {
  if (id == message::kCreate) {
    // Looked up while kCreate runs, to show the window can already be found by class during its
    // creation.
    g_found_during_create = FindLocalWindow("QueueTestClass");
    if (second == -1) return -1;
  }
  if (g_seen != nullptr && id != message::kCreate && id != message::kDestroy) {
    g_seen->push_back(Seen{id, first, second, std::this_thread::get_id()});
  }
  if (id == message::kFirstUser + 7) return static_cast<intptr_t>(first) * 2;
  return DefaultWindowProcedure(window, id, first, second);
}

class MessageQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowClassSpec spec{"QueueTestClass", RecordingProcedure, false};
    ASSERT_TRUE(Ok(RegisterWindowClass(spec)));
    EXPECT_EQ(RegisterWindowClass(spec), Result::kExists);
  }
  void SetUp() override { g_seen = &seen_; }
  void TearDown() override { g_seen = nullptr; }

  WindowHandle MakeWindow() {
    WindowSpec spec;
    spec.class_name = "QueueTestClass";
    spec.title = u"queue test";
    return CreateHandsetWindow(spec);
  }

  // Dispatches everything queued now.
  void Drain() {
    WindowMessage m;
    while (PeekMessage(&m, true)) DispatchWindowMessage(m);
  }

  std::vector<Seen> seen_;
};

TEST_F(MessageQueueTest, PostsFromOtherThreadsArriveInOrderOnTheOwnerThread) {
  WindowHandle window = MakeWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(g_found_during_create, window) << "the window is findable while it is created";
  std::thread poster([&] {
    for (uintptr_t k = 0; k < 100; ++k) {
      // Posted from a thread that owns no window; the messages still land on the window owner's
      // queue in posting order.
      ASSERT_TRUE(Ok(PostWindowMessage(window, message::kFirstUser, k, -static_cast<intptr_t>(k))));
    }
  });
  poster.join();
  WindowMessage peeked;
  ASSERT_TRUE(PeekMessage(&peeked, false));
  ASSERT_TRUE(PeekMessage(&peeked, false)) << "a peek without removing leaves the message";
  for (int k = 0; k < 100; ++k) {
    WindowMessage m;
    ASSERT_TRUE(GetMessage(&m));
    DispatchWindowMessage(m);
  }
  ASSERT_EQ(seen_.size(), 100u);
  for (size_t k = 0; k < seen_.size(); ++k) {
    EXPECT_EQ(seen_[k].first, k);
    EXPECT_EQ(seen_[k].second, -static_cast<intptr_t>(k));
    EXPECT_EQ(seen_[k].thread, std::this_thread::get_id());
  }
  DestroyHandsetWindow(window);
  EXPECT_EQ(PostWindowMessage(window, message::kFirstUser, 0, 0), Result::kNotFound);
  EXPECT_FALSE(IsLiveWindow(window));
}

TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheOwnerWhileItWaits) {
  WindowHandle window = MakeWindow();
  std::atomic<intptr_t> answer{0};
  std::thread sender([&] {
    answer = SendWindowMessage(window, message::kFirstUser + 7, 21, 0);
    PostQuitMessage(5);  // the sender's own queue: does not end the owner's loop
    PostWindowMessage(window, message::kFirstUser + 1, 0, 0);
  });
  WindowMessage m;
  ASSERT_TRUE(GetMessage(&m));  // runs the sent message, then takes the posted one
  sender.join();
  EXPECT_EQ(answer.load(), 42);
  // Only the sent kFirstUser + 7 was recorded; the posted kFirstUser + 1 has been taken but not
  // dispatched.
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].thread, std::this_thread::get_id());
  EXPECT_EQ(m.id, message::kFirstUser + 1);
  DestroyHandsetWindow(window);
}

TEST_F(MessageQueueTest, QuitEndsTheLoopWithItsCode) {
  PostQuitMessage(3);
  WindowMessage m;
  EXPECT_FALSE(GetMessage(&m));
  EXPECT_EQ(m.id, message::kQuit);
  EXPECT_EQ(m.first, 3u);
  // GetMessage consumed the quit, so it cannot end a later test's loop.
  EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(MessageQueueTest, CreationAnswerMinusOneFailsTheWindow) {
  WindowSpec spec;
  spec.class_name = "QueueTestClass";
  // The procedure sees this -1 as its kCreate second parameter and answers -1, so creation fails
  // and no window of the class can be found.
  spec.create_parameter = reinterpret_cast<void*>(intptr_t{-1});
  EXPECT_EQ(CreateHandsetWindow(spec), nullptr);
  EXPECT_EQ(FindLocalWindow("QueueTestClass"), nullptr);
  spec.class_name = "NoSuchClass";
  spec.create_parameter = nullptr;
  EXPECT_EQ(CreateHandsetWindow(spec), nullptr);
}

std::atomic<int> g_callbacks{0};
void CountCallback(WindowHandle, uintptr_t) { ++g_callbacks; }

std::atomic<int> g_strangers{0};
void StrangerCallback(WindowHandle, uintptr_t) { ++g_strangers; }

TEST_F(MessageQueueTest, TimersFireThroughTheProcedureOrTheirCallback) {
  WindowHandle window = MakeWindow();
  // Timer 9 has no callback and reaches the procedure as kTimer; timer 10 runs CountCallback from
  // dispatch. Both fire every millisecond.
  ASSERT_TRUE(Ok(SetWindowTimer(window, 9, 1)));
  ASSERT_TRUE(Ok(SetWindowTimer(window, 10, 1, CountCallback)));
  // Loops until each path has fired at least twice, so both a first firing and a rescheduled one
  // are seen.
  while (g_callbacks < 2 || seen_.size() < 2) {
    WindowMessage m;
    ASSERT_TRUE(GetMessage(&m));
    DispatchWindowMessage(m);
  }
  for (const Seen& s : seen_) {
    EXPECT_EQ(s.id, message::kTimer);
    EXPECT_EQ(s.first, 9u) << "the callback timer never reaches the procedure";
  }
  KillWindowTimer(window, 9);
  KillWindowTimer(window, 10);
  DestroyHandsetWindow(window);
  // Timers go with the window: setting one on the destroyed handle answers kNotFound.
  EXPECT_EQ(SetWindowTimer(window, 9, 1), Result::kNotFound);
}

TEST_F(MessageQueueTest, PostedTimerMessageIsPlainAndCallsNothing) {
  WindowHandle window = MakeWindow();
  g_callbacks = 0;
  // A minute-long interval keeps the real timer from firing during the test, so any call of
  // CountCallback could only come from a forged message.
  ASSERT_TRUE(Ok(SetWindowTimer(window, 10, 60000, CountCallback)));
  // An address in the second parameter, and the id of a timer that has a callback: both are
  // numbers for the procedure, never a call.
  auto address = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(&StrangerCallback));
  ASSERT_TRUE(Ok(PostWindowMessage(window, message::kTimer, 1, address)));
  ASSERT_TRUE(Ok(PostWindowMessage(window, message::kTimer, 10, 0x1234)));
  Drain();
  EXPECT_EQ(g_strangers, 0);
  EXPECT_EQ(g_callbacks, 0);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].id, message::kTimer);
  EXPECT_EQ(seen_[0].second, address);
  EXPECT_EQ(seen_[1].first, 10u);
  EXPECT_EQ(seen_[1].second, 0x1234);
  // So is one handed to DispatchWindowMessage directly.
  EXPECT_EQ(DispatchWindowMessage(WindowMessage{window, message::kTimer, 10, address}), 0);
  EXPECT_EQ(g_strangers, 0);
  EXPECT_EQ(g_callbacks, 0);
  DestroyHandsetWindow(window);
}

TEST_F(MessageQueueTest, FiredTimerKilledBeforeDispatchDoesNothing) {
  WindowHandle window = MakeWindow();
  g_callbacks = 0;
  ASSERT_TRUE(Ok(SetWindowTimer(window, 10, 1, CountCallback)));
  WindowMessage fired;
  // With nothing posted, GetMessage waits about a millisecond for the timer's first firing.
  ASSERT_TRUE(GetMessage(&fired));
  EXPECT_EQ(fired.id, message::kTimer);
  EXPECT_EQ(fired.second, 0) << "a fired timer carries no address";
  // Killed after the firing was taken but before dispatch, so the lookup at dispatch finds no
  // timer.
  KillWindowTimer(window, 10);
  DispatchWindowMessage(fired);
  EXPECT_EQ(g_callbacks, 0);
  // A killed callback timer does not fall back to the procedure either.
  EXPECT_TRUE(seen_.empty());
  DestroyHandsetWindow(window);
}

TEST_F(MessageQueueTest, MessagesOnlyThePlatformMakesCannotBePosted) {
  WindowHandle window = MakeWindow();
  // Each id carries parameters that would otherwise become a creation parameter or a quit code.
  for (uint32_t id : {message::kCreate, message::kDestroy, message::kQuit}) {
    EXPECT_EQ(PostWindowMessage(window, id, 0x5678, 0x5678), Result::kInvalid) << id;
  }
  EXPECT_TRUE(IsLiveWindow(window));
  ASSERT_TRUE(Ok(PostWindowMessage(window, message::kFirstUser, 0, 0)));
  WindowMessage m;
  ASSERT_TRUE(GetMessage(&m)) << "no posted quit ends the loop";
  EXPECT_EQ(m.id, message::kFirstUser);
  EXPECT_FALSE(PeekMessage(&m, true));
  DestroyHandsetWindow(window);
}

TEST_F(MessageQueueTest, ShownWindowGetsOnePaintAfterItsQueueEmpties) {
  WindowHandle window = MakeWindow();
  PostWindowMessage(window, message::kFirstUser, 1, 0);
  // The posted message comes out first; paint is offered only once the posted queue is empty.
  ShowHandsetWindow(window, true);
  Drain();
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].id, message::kFirstUser);
  EXPECT_EQ(seen_[1].id, message::kPaint);
  MoveHandsetWindow(window, WindowRect{0, 0, 10, 10}, false);
  Drain();
  EXPECT_EQ(seen_.size(), 2u) << "a move without repainting paints nothing";
  // Resizing with repaint makes the window need painting again, giving exactly one more kPaint.
  MoveHandsetWindow(window, WindowRect{0, 0, 20, 20}, true);
  Drain();
  EXPECT_EQ(seen_.size(), 3u);
  EXPECT_EQ(WindowRectOf(window).width(), 20);
  DestroyHandsetWindow(window);
}

}  // namespace
}  // namespace platform
