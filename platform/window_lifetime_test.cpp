// Window handles outlive their windows harmlessly, and a class can be unregistered and registered
// again with new code, as a library does across unload and reload.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/message_queue.h"
#include "platform/window.h"

namespace platform {
namespace {

// Counters shared by the tests. Each test that reads them sets them to 0 first, because the tests
// share one process.
int g_first_calls = 0;
int g_second_calls = 0;

// Counts only kFirstUser and passes every message on to the default procedure. The tests can then
// tell which registration's code answered a window.
intptr_t FirstLoadProcedure(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second) {
  if (id == message::kFirstUser) ++g_first_calls;
  return DefaultWindowProcedure(window, id, first, second);
}

intptr_t SecondLoadProcedure(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second) {
  if (id == message::kFirstUser) ++g_second_calls;
  return DefaultWindowProcedure(window, id, first, second);
}

int g_destroys = 0;
// Calls destroy again from inside the window's own kDestroy handling. The count shows how many
// times that handling ran.
intptr_t DestroyingAgainProcedure(WindowHandle window, uint32_t id, uintptr_t, intptr_t) {
  if (id == message::kDestroy) {
    ++g_destroys;
    DestroyHandsetWindow(window);  // a second destroy from inside the first does nothing
  }
  return 0;
}

WindowHandle MakeWindow(std::string_view class_name) {
  WindowSpec spec;
  spec.class_name = class_name;
  return CreateHandsetWindow(spec);
}

// Dispatches on the calling thread everything queued for it. Passing true takes each message off
// the queue, and without that the loop would not end.
void Drain() {
  WindowMessage m;
  while (PeekMessage(&m, true)) DispatchWindowMessage(m);
}

TEST(WindowHandle, StaleNullAndMadeUpHandlesNameNothing) {
  g_first_calls = 0;
  ASSERT_TRUE(Ok(RegisterWindowClass({"StaleHandleClass", FirstLoadProcedure, false})));
  // A number that no create call returned.
  WindowHandle made_up = reinterpret_cast<WindowHandle>(uintptr_t{0x1234});
  WindowHandle old_window = MakeWindow("StaleHandleClass");
  ASSERT_NE(old_window, nullptr);
  ASSERT_TRUE(Ok(SetWindowTimer(old_window, 1, 1)));
  ASSERT_TRUE(Ok(PostWindowMessage(old_window, message::kFirstUser, 0, 0)));
  DestroyHandsetWindow(old_window);

  // Windows made afterwards take the freed places; none answers to the old handle.
  std::set<WindowHandle> later;
  for (int i = 0; i < 50; ++i) {
    WindowHandle w = MakeWindow("StaleHandleClass");
    ASSERT_NE(w, nullptr);
    later.insert(w);
    if (i % 2 == 0) DestroyHandsetWindow(w);
  }
  EXPECT_EQ(later.count(old_window), 0u);
  // Each call must accept a null, stale or made-up handle without effect. The calls that report
  // something report not-found, 0 or empty.
  for (WindowHandle stale : {old_window, WindowHandle{nullptr}, made_up}) {
    EXPECT_FALSE(IsLiveWindow(stale));
    EXPECT_EQ(PostWindowMessage(stale, message::kFirstUser, 0, 0), Result::kNotFound);
    EXPECT_EQ(SendWindowMessage(stale, message::kFirstUser, 0, 0), 0);
    EXPECT_EQ(SetWindowTimer(stale, 1, 1), Result::kNotFound);
    KillWindowTimer(stale, 1);
    DestroyHandsetWindow(stale);
    ShowHandsetWindow(stale, true);
    InvalidateHandsetWindow(stale);
    SetForegroundWindow(stale);
    EXPECT_EQ(ClassNameOf(stale), "");
    EXPECT_EQ(WindowRectOf(stale).width(), 0);
    EXPECT_EQ(DispatchWindowMessage(WindowMessage{stale, message::kFirstUser, 0, 0}), 0);
  }
  Drain();
  EXPECT_EQ(g_first_calls, 0) << "what was queued for the destroyed window went with it";
  for (WindowHandle w : later) DestroyHandsetWindow(w);
  // Unregisters only after every window of the class is gone, which this lookup confirms.
  EXPECT_EQ(FindLocalWindow("StaleHandleClass"), nullptr);
  EXPECT_TRUE(Ok(UnregisterWindowClass("StaleHandleClass")));
}

TEST(WindowHandle, StaleHandleIsSafeOnOtherThreadsWhileWindowsComeAndGo) {
  g_first_calls = 0;
  ASSERT_TRUE(Ok(RegisterWindowClass({"ChurnClass", FirstLoadProcedure, false})));
  std::vector<WindowHandle> gone;
  for (int i = 0; i < 8; ++i) {
    WindowHandle w = MakeWindow("ChurnClass");
    gone.push_back(w);
    DestroyHandsetWindow(w);
  }
  std::atomic<bool> stop{false};
  // Keeps posting to and invalidating stale handles while the main thread reuses their slots.
  std::thread poster([&] {
    while (!stop) {
      for (WindowHandle w : gone) {
        PostWindowMessage(w, message::kFirstUser, 0, 0);
        InvalidateHandsetWindow(w);
      }
    }
  });
  // 200 create and destroy cycles, so the stale handles' slots pass through many generations.
  for (int i = 0; i < 200; ++i) DestroyHandsetWindow(MakeWindow("ChurnClass"));
  stop = true;
  poster.join();
  Drain();
  // Not one post from the other thread reached a later window.
  EXPECT_EQ(g_first_calls, 0);
  EXPECT_TRUE(Ok(UnregisterWindowClass("ChurnClass")));
}

TEST(WindowHandle, DestroyFromTheDestroyHandlerRunsOnce) {
  ASSERT_TRUE(Ok(RegisterWindowClass({"DestroyAgainClass", DestroyingAgainProcedure, false})));
  WindowHandle w = MakeWindow("DestroyAgainClass");
  ASSERT_NE(w, nullptr);
  DestroyHandsetWindow(w);
  EXPECT_EQ(g_destroys, 1);
  EXPECT_FALSE(IsLiveWindow(w));
  EXPECT_TRUE(Ok(UnregisterWindowClass("DestroyAgainClass")));
}

TEST(WindowClass, UnregisteredClassTakesTheNewProcedureWhenRegisteredAgain) {
  g_first_calls = g_second_calls = 0;
  ASSERT_TRUE(Ok(RegisterWindowClass({"ReloadedClass", FirstLoadProcedure, false})));
  EXPECT_EQ(RegisterWindowClass({"ReloadedClass", SecondLoadProcedure, false}), Result::kExists);
  WindowHandle first_load = MakeWindow("ReloadedClass");
  ASSERT_NE(first_load, nullptr);

  // Unload: the class goes first, then its window (the window keeps its code until then).
  ASSERT_TRUE(Ok(UnregisterWindowClass("ReloadedClass")));
  EXPECT_EQ(UnregisterWindowClass("ReloadedClass"), Result::kNotFound);
  EXPECT_EQ(MakeWindow("ReloadedClass"), nullptr) << "no class, no window";
  // The window keeps its procedure after its class is unregistered, so the send still reaches
  // FirstLoadProcedure.
  EXPECT_EQ(SendWindowMessage(first_load, message::kFirstUser, 0, 0), 0);
  EXPECT_EQ(g_first_calls, 1);
  DestroyHandsetWindow(first_load);

  // Reload: the new code answers.
  ASSERT_TRUE(Ok(RegisterWindowClass({"ReloadedClass", SecondLoadProcedure, false})));
  WindowHandle second_load = MakeWindow("ReloadedClass");
  ASSERT_NE(second_load, nullptr);
  ASSERT_TRUE(Ok(PostWindowMessage(second_load, message::kFirstUser, 0, 0)));
  Drain();
  // The first count stays at 1 because only the second registration's procedure answered.
  EXPECT_EQ(g_first_calls, 1);
  EXPECT_EQ(g_second_calls, 1);
  DestroyHandsetWindow(second_load);
  EXPECT_TRUE(Ok(UnregisterWindowClass("ReloadedClass")));
}

}  // namespace
}  // namespace platform
