/*
 * Drives the window directory end to end inside a temporary handset root. Real windows of this
 * process publish entries that FindHandsetWindow and ListHandsetWindows find, and posts and
 * bring-forwards return through the service thread as queued messages. ForeignWindow imitates
 * another process by making a locked entry and reading its FIFO itself, while unlocked
 * hand-written entries play owners that are gone. The window class is registered once per suite
 * and SetUp points the handset root at each test's own folder.
 */
#include "platform/window_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The tests read queued messages with GetMessage, and this procedure leaves everything to the
// default one.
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

  // Counts every item under run/windows, entries, FIFOs and temporaries alike, so 0 means nothing
  // of a window is left.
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
  // A title that is only a prefix doesn't match; titles compare whole.
  EXPECT_EQ(FindHandsetWindow("DirectoryTestClass", &wrong, &found), Result::kNotFound);
  EXPECT_EQ(FindHandsetWindow("OtherClass", nullptr, &found), Result::kNotFound);
  ASSERT_TRUE(Ok(FindHandsetWindow("DirectoryTestClass", &title, &found)));
  EXPECT_EQ(found.pid, getpid());
  EXPECT_EQ(found.title, title);

  // The values exercise both 32-bit halves of first and a negative second through the
  // little-endian record.
  ASSERT_TRUE(Ok(PostToHandsetWindow(found, 2025, 0x1122334455667788u, -42)));
  ASSERT_TRUE(Ok(BringHandsetWindowForward(found)));
  // The caller writes the record file before the FIFO record, so it can be checked before any
  // message is taken.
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
  // Destroying the window withdraws it, so `found` still holds a FIFO path that no longer exists.
  EXPECT_EQ(FindHandsetWindow("DirectoryTestClass", nullptr, &found), Result::kNotFound);
  EXPECT_EQ(PostToHandsetWindow(found, 2025, 0, 0), Result::kNotFound) << "its FIFO is gone";
  EXPECT_EQ(EntryFiles(), 0u);
}

TEST_F(WindowDirectoryTest, FrontRecordGoesWithTheWindowItNames) {
  const std::string front = handset_.root() + "/run/foreground";
  WindowHandle named = MakeWindow(u"named"), other = MakeWindow(u"other");
  DirectoryWindow found;
  std::u16string title = u"named";
  ASSERT_TRUE(Ok(FindHandsetWindow("DirectoryTestClass", &title, &found)));
  ASSERT_TRUE(Ok(BringHandsetWindowForward(found)));
  ASSERT_EQ(ForegroundOwnerPid(), getpid());
  // The record names "named", so withdrawing "other" leaves it.
  DestroyHandsetWindow(other);
  EXPECT_EQ(ForegroundOwnerPid(), getpid()) << "another window's end leaves the record";
  DestroyHandsetWindow(named);
  EXPECT_FALSE(fs::exists(front)) << "no record names a window that is gone";
  EXPECT_EQ(ForegroundOwnerPid(), 0);

  // A record of another process's window stays when this process withdraws all of its own.
  WindowHandle last = MakeWindow(u"last");
  // Pid 999999 is not this process, so WithdrawAllWindows' prefix check keeps the record.
  std::ofstream(front) << "999999 DirectoryTestClass Tavio\n";
  WithdrawAllWindows();
  EXPECT_EQ(ForegroundOwnerPid(), 999999);
  // Any record starting with this pid and a space is removed, whichever window it names.
  std::ofstream(front) << getpid() << " DirectoryTestClass last\n";
  WithdrawAllWindows();
  EXPECT_FALSE(fs::exists(front)) << "a process that withdraws its windows leaves no record";
  // Its files were already unlinked by WithdrawAllWindows; destroying it withdraws the entry and
  // closes its descriptors.
  DestroyHandsetWindow(last);
}

TEST_F(WindowDirectoryTest, EntryOfAGoneProcessIsIgnoredAndRemoved) {
  // What a killed owner leaves: an entry nobody holds locked, and its FIFO.
  fs::create_directories(handset_.root() + "/run/windows");
  // Nobody holds this file's lock, so the finder treats its owner as gone.
  std::ofstream(handset_.root() + "/run/windows/999999-1.entry")
      << "class=DirectoryTestClass\ntitle=Tavio\npid=999999\n";
  // A plain file at the FIFO's path; the finder unlinks it along with the entry.
  std::ofstream(handset_.root() + "/run/windows/999999-1.fifo");
  DirectoryWindow found;
  EXPECT_EQ(FindHandsetWindow("DirectoryTestClass", nullptr, &found), Result::kNotFound);
  // 0 shows the finder removed both files instead of only skipping them.
  EXPECT_EQ(EntryFiles(), 0u);
}

TEST_F(WindowDirectoryTest, MalformedEntryIsSkipped) {
  WindowHandle window = MakeWindow(u"real");
  // Pid 1 sorts before this process's pid, so this entry is met first and the find must pass over
  // it.
  std::ofstream(handset_.root() + "/run/windows/1-1.entry") << "garbage";
  DirectoryWindow found;
  ASSERT_TRUE(Ok(FindHandsetWindow("DirectoryTestClass", nullptr, &found)));
  EXPECT_EQ(found.title, u"real");
  DestroyHandsetWindow(window);
}

TEST_F(WindowDirectoryTest, MessagesOnlyThePlatformMakesAreRefusedByPosterAndOwner) {
  WindowHandle window = MakeWindow(u"owner");
  DirectoryWindow found;
  ASSERT_TRUE(Ok(FindHandsetWindow("DirectoryTestClass", nullptr, &found)));
  // PostToHandsetWindow refuses each of these before opening the FIFO.
  for (uint32_t id : {message::kCreate, message::kDestroy, message::kQuit}) {
    EXPECT_EQ(PostToHandsetWindow(found, id, 0x5678, 0), Result::kInvalid) << id;
  }
  // A writer that skips the check: the owner drops its records and keeps the next one.
  int fifo = open(found.fifo_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  for (uint32_t id : {message::kQuit, message::kCreate, message::kDestroy}) {
    // Kind 1 in bytes 0-3, the message number's low byte in byte 4 and first = 0x5678
    // little-endian in bytes 8-9; the rest is zero.
    uint8_t record[24] = {1, 0, 0, 0, static_cast<uint8_t>(id), 0, 0, 0, 0x78, 0x56};
    ASSERT_EQ(write(fifo, record, sizeof record), 24);
  }
  close(fifo);
  // Written after the three raw records, so its being the first message shows they were dropped,
  // not queued.
  ASSERT_TRUE(Ok(PostToHandsetWindow(found, 2025, 7, 0)));
  WindowMessage m;
  ASSERT_TRUE(GetMessage(&m)) << "a quit written by another process never ends the loop";
  EXPECT_EQ(m.id, 2025u);
  EXPECT_EQ(m.first, 7u);
  EXPECT_FALSE(PeekMessage(&m, true));
  DestroyHandsetWindow(window);

  // A default DirectoryWindow has an empty FIFO path.
  EXPECT_EQ(PostToHandsetWindow(DirectoryWindow{}, 2025, 0, 0), Result::kNotFound) << "no window";
}

// A window of another process, as its directory entry shows it: the entry, locked as a live
// owner locks it, and the FIFO, which this fixture reads in the owner's place.
class ForeignWindow {
 public:
  // The FIFO is kept open read-write and the entry is created already locked, so ReadLiveEntry's
  // shared lock fails and the entry counts as live. The title line is empty, which a find with an
  // empty title matches.
  ForeignWindow(const std::string& root, int pid, const std::string& class_name) {
    std::string base = root + "/run/windows/" + std::to_string(pid) + "-1";
    fs::create_directories(root + "/run/windows");
    mkfifo((base + ".fifo").c_str(), 0600);
    fifo_ = open((base + ".fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    lock_ = open((base + ".entry").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    flock(lock_, LOCK_EX);
    std::string text = "class=" + class_name + "\ntitle=\npid=" + std::to_string(pid) + "\n";
    EXPECT_EQ(write(lock_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Closing the entry descriptor releases its lock, so a later find would remove the entry.
  ~ForeignWindow() {
    close(fifo_);
    close(lock_);
  }
  // The message number of the next record, or 0.
  uint32_t NextMessage() {
    uint8_t record[24];
    // The FIFO is non-blocking, so with nothing queued read fails and this gives 0.
    if (read(fifo_, record, sizeof record) != 24) return 0;
    // Assembles bytes 4-7 little-endian; widening the top byte to uint32_t keeps the shift by 24
    // out of int's sign bit.
    return record[4] | (record[5] << 8) | (record[6] << 16) | (uint32_t{record[7]} << 24);
  }

 private:
  int fifo_ = -1;
  int lock_ = -1;
};

TEST_F(WindowDirectoryTest, WindowsOfOneClassInSeveralProcessesAreChosenByPid) {
  // The higher pid is made first, so the order checked below comes from the sort, not from
  // creation.
  ForeignWindow higher(handset_.root(), 999998, "SharedClass");
  ForeignWindow lower(handset_.root(), 999997, "SharedClass");
  std::vector<DirectoryWindow> all = ListHandsetWindows("SharedClass", nullptr);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].pid, 999997);
  EXPECT_EQ(all[1].pid, 999998);
  std::u16string empty;
  DirectoryWindow found;
  ASSERT_TRUE(Ok(FindHandsetWindow("SharedClass", &empty, &found, 999998)));
  EXPECT_EQ(found.pid, 999998);
  // Only the FIFO of pid 999998 gets the record; the other stays empty.
  ASSERT_TRUE(Ok(PostToHandsetWindow(found, 0xCCCD, 1, 0)));
  EXPECT_EQ(higher.NextMessage(), 0xCCCDu);
  EXPECT_EQ(lower.NextMessage(), 0u);
  // No listed window has pid 4242.
  EXPECT_EQ(FindHandsetWindow("SharedClass", nullptr, &found, 4242), Result::kNotFound);
  ASSERT_TRUE(Ok(FindHandsetWindow("SharedClass", nullptr, &found)));
  EXPECT_EQ(found.pid, 999997) << "without a pid, the first listed";
}

// A library's hidden window: made on the thread that loads the library, which then runs a loop;
// a timer with a callback set from another thread (the library's connect thread); and what other
// processes post to it through the directory.
std::atomic<std::thread::id> g_callback_thread;
// Set only while the hidden-window test runs; the procedure appends every message but create and
// destroy.
std::vector<std::pair<uint32_t, uintptr_t>>* g_hidden_seen = nullptr;

void HiddenTimeout(WindowHandle window, uintptr_t timer_id) {
  // Kills its own timer so it runs once, then records the thread it ran on.
  KillWindowTimer(window, timer_id);
  g_callback_thread = std::this_thread::get_id();
}

intptr_t HiddenProcedure(WindowHandle, uint32_t id, uintptr_t first, intptr_t) {
  if (id == message::kCreate || id == message::kDestroy) return 0;
  g_hidden_seen->emplace_back(id, first);
  // kFirstUser is posted last and ends the loader's loop through a quit message.
  if (id == message::kFirstUser) PostQuitMessage(0);
  return 0;
}

TEST_F(WindowDirectoryTest, HiddenWindowOfALoadingThreadGetsItsTimerAndWhatOthersPost) {
  ASSERT_TRUE(Ok(RegisterWindowClass({"HiddenLoaderClass", HiddenProcedure, false})));
  std::vector<std::pair<uint32_t, uintptr_t>> seen;
  g_hidden_seen = &seen;
  std::atomic<WindowHandle> hidden{nullptr};
  std::thread::id loader_id;
  // The loader thread makes the window and runs its loop; the main thread only waits for the
  // handle.
  std::thread loader([&] {
    loader_id = std::this_thread::get_id();
    WindowSpec spec;
    spec.class_name = "HiddenLoaderClass";
    spec.default_rect = false;
    spec.rect = WindowRect{0, 0, 1, 1};
    WindowHandle w = CreateHandsetWindow(spec);
    hidden = w;
    WindowMessage m;
    while (GetMessage(&m)) DispatchWindowMessage(m);
    DestroyHandsetWindow(w);
    EXPECT_TRUE(Ok(UnregisterWindowClass("HiddenLoaderClass")));
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The 10-second deadline is shared with the later wait for the callback.
  while (hidden.load() == nullptr && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_NE(hidden.load(), nullptr);
  // The timer is set from a separate short-lived thread, while the callback is expected on the
  // loader thread.
  std::thread([&] { EXPECT_TRUE(Ok(SetWindowTimer(hidden, 1, 1, HiddenTimeout))); }).join();

  std::u16string no_title;
  DirectoryWindow found;
  // The window was made without a title, so an empty title matches, and the pid limits the search
  // to this process.
  ASSERT_TRUE(Ok(FindHandsetWindow("HiddenLoaderClass", &no_title, &found, getpid())));
  while (g_callback_thread.load() == std::thread::id() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  // Each goes in with first = 1; kTimer posted this way reaches the procedure as an ordinary
  // message.
  for (uint32_t id : {0x1330u, 0xCCCDu, message::kTimer}) {
    ASSERT_TRUE(Ok(PostToHandsetWindow(found, id, 1, 0x1234)));
  }
  // Records from one writer stay in order, so the quit comes only after the three before it were
  // handled.
  ASSERT_TRUE(Ok(PostToHandsetWindow(found, message::kFirstUser, 0, 0)));
  loader.join();
  g_hidden_seen = nullptr;
  EXPECT_EQ(g_callback_thread.load(), loader_id) << "the callback runs on the window's thread";
  std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {0x1330, 1}, {0xCCCD, 1}, {message::kTimer, 1}, {message::kFirstUser, 0}};
  EXPECT_EQ(seen, expected) << "the posted timer message is a plain message for the procedure";
  // The loader destroyed its window before unregistering the class, so nothing of that class is
  // left to find.
  EXPECT_EQ(FindHandsetWindow("HiddenLoaderClass", nullptr, &found), Result::kNotFound);
}

}  // namespace
}  // namespace platform
