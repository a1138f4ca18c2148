// The handset folder switched between test cases while a thread of the platform still asks for
// it, as the connection manager's thread does from one case into the next.
#include "platform/handset_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace platform {
namespace {

TEST(HandsetRoot, SwitchedWhileAnotherThreadAsksForIt) {
  const std::string first = "/tmp/handset-root-test-first-handset-of-two";
  const std::string second = "/tmp/handset-root-test-second-handset-of-two";
  SetHandsetRoot(first);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread asker([&] {
    while (!stop) {
      const std::string run = RunDir();
      if (run != first + "/run" && run != second + "/run") ++wrong;
    }
  });
  for (int i = 0; i < 2000; ++i) SetHandsetRoot(i % 2 == 0 ? second + "/" : first);
  stop = true;
  asker.join();
  EXPECT_EQ(wrong.load(), 0) << "a folder read half switched";
  EXPECT_EQ(HandsetRoot(), first) << "the last one set";
  SetHandsetRoot(second + "//");
  EXPECT_EQ(HandsetRoot(), second) << "without its trailing slashes";
}

}  // namespace
}  // namespace platform
