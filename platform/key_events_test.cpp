/*
 * Checks that a watcher that starts at the log's end sees, in order, the keys of this process and
 * of a forked child, and that a line still being written is held back until it ends.
 */
#include "platform/key_events.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {

TEST(KeyEvents, WatcherSeesEveryProcessKeysInOrder) {
  testsupport::TempHandset handset;
  SetHandsetRoot(handset.root());
  ASSERT_EQ(InjectKey(0x41, 0, 0), Result::kOk);
  // The 0x41 written before this point lies behind the watcher's start and must not be seen.
  size_t position = KeyLogEnd();  // a watcher that starts now

  ASSERT_EQ(InjectKey(0x7E, kKeyFlagSilent, 0x100), Result::kOk);
  // The child writes 50 keys through its own appends. waitpid ensures that all of them are in the
  // log before the read.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < 50; ++i) InjectKey(0x30, 0, static_cast<uintptr_t>(i));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(InjectKey(0x7E, kKeyFlagUp | kKeyFlagSilent, 0x101), Result::kOk);
  // Half a line (an event being written) waits for its end.
  std::ofstream(handset.root() + "/run/keys.log", std::ios::app) << "7e 6";

  std::vector<KeyEvent> events;
  ASSERT_EQ(ReadKeyEvents(&position, &events), Result::kOk);
  // 52 = the first 0x7E, the child's 50 keys and the last 0x7E. The half line is not counted.
  ASSERT_EQ(events.size(), 52u);
  EXPECT_EQ(events.front().key, 0x7E);
  EXPECT_EQ(events.front().flags, 4u);
  EXPECT_EQ(events.front().extra, 0x100u);
  EXPECT_EQ(events.front().pid, static_cast<uint32_t>(getpid()));
  for (size_t i = 1; i <= 50; ++i) {
    EXPECT_EQ(events[i].key, 0x30);
    EXPECT_EQ(events[i].extra, i - 1);
    EXPECT_EQ(events[i].pid, static_cast<uint32_t>(child));
  }
  // Flags 6 = kKeyFlagUp (2) | kKeyFlagSilent (4).
  EXPECT_EQ(events.back().flags, 6u);
  EXPECT_EQ(events.back().extra, 0x101u);

  // Completes the half line as "7e 6 0 1", which parses to key 0x7E, flags 6, extra 0 and pid 1.
  std::ofstream(handset.root() + "/run/keys.log", std::ios::app) << " 0 1\n";
  ASSERT_EQ(ReadKeyEvents(&position, &events), Result::kOk);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].flags, 6u);
  ASSERT_EQ(ReadKeyEvents(&position, &events), Result::kOk);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace platform
