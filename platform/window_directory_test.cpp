#include "platform/window_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

intptr_t QuietProcedure(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second) {
  return DefaultWindowProcedure(window, id, first, second);
}

class WindowDirectoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterWindowClass(WindowClassSpec{"DirectoryTestClass", QuietProcedure, false});
  }
  void SetUp() override { SetHandsetRoot(handset_.root()); }

  WindowHandle MakeWindow(std::u16string_view title) {
    WindowSpec spec;
    spec.class_name = "DirectoryTestClass";
    spec.title = title;
    return CreateHandsetWindow(spec);
  }

  size_t EntryFiles() {
    size_t n = 0;
    for (auto& e : fs::directory_iterator(handset_.root() + "/run/windows")) n += e.exists();
    return n;
  }

  testsupport::TempHandset handset_;
};

TEST_F(WindowDirectoryTest, PostAndBringForwardReachTheOwnerQueueThroughTheDirectory) {
  WindowHandle window = MakeWindow(u"Tavio \uC74C\uC545");
  ASSERT_NE(window, nullptr);
  DirectoryWindow found;
  std::u16string title = u"Tavio \uC74C\uC545", wrong = u"Tavio";
  EXPECT_EQ(FindHandsetWindow("DirectoryTestClass", &wrong, &found), Result::kNotFound);
  EXPECT_EQ(FindHandsetWindow("OtherClass", nullptr, &found), Result::kNotFound);
  ASSERT_TRUE(Ok(FindHandsetWindow("DirectoryTestClass", &title, &found)));
  EXPECT_EQ(found.pid, getpid());
  EXPECT_EQ(found.title, title);

  ASSERT_TRUE(Ok(PostToHandsetWindow(found, 2025, 0x1122334455667788u, -42)));
  ASSERT_TRUE(Ok(BringHandsetWindowForward(found)));
  EXPECT_EQ(ForegroundOwnerPid(), getpid());
  // The service thread queues both; the owner takes them in order.
  WindowMessage m;
  ASSERT_TRUE(GetMessage(&m));
  EXPECT_EQ(m.window, window);
  EXPECT_EQ(m.id, 2025u);
  EXPECT_EQ(m.first, 0x1122334455667788u);
  EXPECT_EQ(m.second, -42);
  ASSERT_TRUE(GetMessage(&m));
  EXPECT_EQ(m.id, message::kActivate);
  EXPECT_EQ(m.first, 1u);
  EXPECT_EQ(ForegroundWindow(), window);

  DestroyHandsetWindow(window);
  EXPECT_EQ(FindHandsetWindow("DirectoryTestClass", nullptr, &found), Result::kNotFound);
  EXPECT_EQ(PostToHandsetWindow(found, 1, 0, 0), Result::kNotFound) << "its FIFO is gone";
  EXPECT_EQ(EntryFiles(), 0u);
}

TEST_F(WindowDirectoryTest, EntryOfAGoneProcessIsIgnoredAndRemoved) {
  // What a killed owner leaves: an entry nobody holds locked, and its FIFO.
  fs::create_directories(handset_.root() + "/run/windows");
  std::ofstream(handset_.root() + "/run/windows/999999-1.entry")
      << "class=DirectoryTestClass\ntitle=Tavio\npid=999999\n";
  std::ofstream(handset_.root() + "/run/windows/999999-1.fifo");
  DirectoryWindow found;
  EXPECT_EQ(FindHandsetWindow("DirectoryTestClass", nullptr, &found), Result::kNotFound);
  EXPECT_EQ(EntryFiles(), 0u);
}

TEST_F(WindowDirectoryTest, MalformedEntryIsSkipped) {
  WindowHandle window = MakeWindow(u"real");
  std::ofstream(handset_.root() + "/run/windows/1-1.entry") << "garbage";
  DirectoryWindow found;
  ASSERT_TRUE(Ok(FindHandsetWindow("DirectoryTestClass", nullptr, &found)));
  EXPECT_EQ(found.title, u"real");
  DestroyHandsetWindow(window);
}

}  // namespace
}  // namespace platform
