/*
 * Tests named events against a temporary handset root: the manual-reset cycle in one process, a
 * waiter released by a forked child's signal, and how names map to files under run/events/. SetUp
 * points the handset root at each test's own TempHandset.
 */
#include "platform/named_event.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

constexpr const char* kEvent = "Datacall_disconnected_forQRV";

class NamedEventTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHandsetRoot(handset_.root()); }
  testsupport::TempHandset handset_;
};

TEST_F(NamedEventTest, ManualResetStaysSignalledUntilReset) {
  ASSERT_EQ(OpenNamedEvent(kEvent), Result::kOk);
  EXPECT_FALSE(NamedEventSignalled(kEvent));
  // The event was just opened and is not signalled, so a 30 ms wait has to time out rather than
  // return at once.
  EXPECT_EQ(WaitNamedEvent(kEvent, 30), Result::kTimedOut);
  ASSERT_EQ(SignalNamedEvent(kEvent), Result::kOk);
  EXPECT_EQ(WaitNamedEvent(kEvent, 0), Result::kOk);
  EXPECT_EQ(WaitNamedEvent(kEvent, 0), Result::kOk) << "a second waiter is released too";
  ASSERT_EQ(OpenNamedEvent(kEvent), Result::kOk);
  EXPECT_TRUE(NamedEventSignalled(kEvent)) << "opening an existing event keeps its state";
  ASSERT_EQ(ResetNamedEvent(kEvent), Result::kOk);
  EXPECT_EQ(WaitNamedEvent(kEvent, 30), Result::kTimedOut);
}

TEST_F(NamedEventTest, AnotherProcessReleasesTheWaiter) {
  ASSERT_EQ(OpenNamedEvent(kEvent), Result::kOk);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The 150 ms sleep normally lets the parent block in WaitNamedEvent before the signal arrives.
    // The child's exit code carries whether SignalNamedEvent succeeded.
    usleep(150 * 1000);
    // _exit skips the exit handlers and static destructors the child inherited from the test
    // process.
    _exit(SignalNamedEvent(kEvent) == Result::kOk ? 0 : 1);
  }
  EXPECT_EQ(WaitNamedEvent(kEvent, 10000), Result::kOk);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(NamedEventTest, NamesStayInsideTheEventsFolder) {
  const std::string folder = handset_.root() + "/run/events/";
  struct Case {
    const char* name;
    const char* file;
  } const cases[] = {
      {kEvent, "Datacall_disconnected_forQRV"},
      {"../registry.reg", "%2E.%2Fregistry.reg"},
      {"a/b c", "a%2Fb%20c"},
      {"..", "%2E."},
  };
  // A leading dot, a slash and a space are each percent-encoded, so "../registry.reg" and ".."
  // become single files inside the folder rather than paths out of it.
  for (const Case& c : cases) {
    EXPECT_EQ(NamedEventFile(c.name), folder + c.file) << c.name;
    ASSERT_EQ(SignalNamedEvent(c.name), Result::kOk) << c.name;
    EXPECT_TRUE(fs::is_regular_file(folder + c.file)) << c.name;
  }
  EXPECT_EQ(OpenNamedEvent(""), Result::kInvalid);
  EXPECT_EQ(WaitNamedEvent("", 0), Result::kInvalid);
  // Signalling "../registry.reg" above must leave the root's own registry.reg a regular file.
  EXPECT_TRUE(fs::is_regular_file(handset_.root() + "/registry.reg"));
}

}  // namespace
}  // namespace platform
