// What another process can do to a serving DeviceAgent by posting to its window with handsetctl:
// each message is either ignored (the agent keeps serving the PC) or ends the agent through its
// orderly exit with exit code 0. Messages only the platform makes are refused to the poster.
#include <gtest/gtest.h>

#include "agent/app/agent_run_test_util.h"
#include "platform/framebuffer.h"
#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace agent {
namespace {

using namespace std::chrono_literals;

enum class Outcome { kServes, kEnds };

struct PostedCase {
  const char* what;
  std::vector<std::string> message;  // MESSAGE WPARAM LPARAM
  int handsetctl_exit;
  Outcome outcome;
  std::string shown = "";  // what the message programs showed
};

const PostedCase kCases[] = {
    {"timer with an address in its last parameter", {"0x113", "1", "4660"}, 0, Outcome::kServes},
    {"quit with a code", {"18", "0x5678", "0"}, 2, Outcome::kServes},
    {"create", {"1", "0", "4660"}, 2, Outcome::kServes},
    {"destroy", {"2", "0", "0"}, 2, Outcome::kServes},
    {"paint", {"15", "0", "0"}, 0, Outcome::kServes},
    {"close", {"16", "0", "0"}, 0, Outcome::kServes},
    {"activate", {"6", "1", "0"}, 0, Outcome::kServes},
    {"a command other than the close commands", {"273", "109", "0"}, 0, Outcome::kServes},
    {"full-screen request", {"2025", "0", "0x2A"}, 0, Outcome::kServes},
    {"battery changed while the battery is fine", {"2026", "0", "0"}, 0, Outcome::kServes},
    {"an unknown message", {"0x7FFF", "1", "-1"}, 0, Outcome::kServes},
    {"close command 107", {"273", "107", "0"}, 0, Outcome::kEnds},
    {"close command 108", {"273", "108", "0"}, 0, Outcome::kEnds},
    {"close command 107 with high bits set", {"273", "0x7FFF006B", "0"}, 0, Outcome::kEnds},
    {"low memory", {"1023", "0", "0"}, 0, Outcome::kEnds, test::kMemoryLow},
    {"the stop request the agent makes of SIGTERM", {"0x8001", "0", "0"}, 0, Outcome::kEnds},
};

class PostedMessages : public ::testing::Test {
 protected:
  void Start() {
    handset_ = std::make_unique<testsupport::TempHandset>();
    test::InstallRecorder(*handset_);
    agent_ = test::StartAgent(*handset_);
    ASSERT_TRUE(agent_);
    ASSERT_TRUE(pc_.ConnectAndGreet(*handset_));
    platform::SetHandsetRoot(handset_->root());
  }
  std::optional<int> Post(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"post"};
    all.insert(all.end(), args.begin(), args.end());
    return test::RunHandsetctl(*handset_, all);
  }
  std::optional<int> PostToAgent(const std::vector<std::string>& message) {
    std::vector<std::string> args = {"DEVICEAGENT_CLASS", "Tavio"};
    args.insert(args.end(), message.begin(), message.end());
    return Post(args);
  }

  // True once the agent's window has handled everything posted before: a full-screen request
  // posted now repaints the window over the menu bar, whose foot then turns white.
  bool HandledEverythingPosted() {
    if (PostToAgent({"2025", "0", "0"}) != 0) return false;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      platform::ScreenImage screen;
      if (platform::Ok(platform::ReadScreenFile(handset_->root(), &screen)) && screen.height > 0 &&
          screen.pixels[static_cast<size_t>(screen.height - 1) * screen.width] == 0xFFFFFFu) {
        return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::unique_ptr<testsupport::TempHandset> handset_;
  std::unique_ptr<testsupport::AgentProcess> agent_;
  test::PcStandIn pc_;
};

TEST_F(PostedMessages, EachIsIgnoredOrEndsTheAgentInOrder) {
  for (const PostedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Start();
    EXPECT_EQ(PostToAgent(c.message), c.handsetctl_exit);
    if (c.outcome == Outcome::kServes) {
      EXPECT_TRUE(HandledEverythingPosted());
      EXPECT_TRUE(agent_->Running());
      EXPECT_TRUE(pc_.Ping()) << "the PC's session goes on";
      // And the orderly way out still works.
      EXPECT_EQ(PostToAgent({"273", "107", "0"}), 0);
    }
    EXPECT_EQ(agent_->WaitForExit(10s), 0);
    EXPECT_EQ(c.shown.empty() ? test::Recorded(*handset_) : test::AwaitRecorded(*handset_),
              c.shown);
    EXPECT_NE(PostToAgent({"273", "109", "0"}), 0) << "no window is left to post to";
  }
}

intptr_t QuietProcedure(platform::WindowHandle w, uint32_t id, uintptr_t first, intptr_t second) {
  return platform::DefaultWindowProcedure(w, id, first, second);
}

TEST_F(PostedMessages, WindowIsChosenByTitleOptionOrPidAndTwoThatFitAreNamed) {
  Start();
  std::string agent_pid = std::to_string(agent_->pid());
  EXPECT_EQ(Post({"--title", "Tavio", "DEVICEAGENT_CLASS", "2025", "0", "0"}), 0);
  EXPECT_EQ(Post({"DEVICEAGENT_CLASS", "2025", "0", "0"}), 0) << "four words: no title";
  EXPECT_EQ(Post({"--pid", agent_pid, "DEVICEAGENT_CLASS", "Tavio", "2025", "0", "0"}), 0);
  EXPECT_EQ(Post({"--pid", "1", "DEVICEAGENT_CLASS", "2025", "0", "0"}), 1);
  EXPECT_EQ(Post({"--title", "Other", "DEVICEAGENT_CLASS", "2025", "0", "0"}), 1);
  EXPECT_EQ(Post({"--title", "Tavio", "DEVICEAGENT_CLASS", "Tavio", "2025", "0", "0"}), 2);
  EXPECT_EQ(Post({"DEVICEAGENT_CLASS", "2025", "0"}), 2);

  // A second window of the class, in this process: without a pid or title nothing is posted.
  ASSERT_TRUE(
      platform::Ok(platform::RegisterWindowClass({"DEVICEAGENT_CLASS", QuietProcedure, false})));
  platform::WindowSpec spec;
  spec.class_name = "DEVICEAGENT_CLASS";
  spec.title = u"Second";
  platform::WindowHandle second = platform::CreateHandsetWindow(spec);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Post({"DEVICEAGENT_CLASS", "273", "107", "0"}), 1);
  EXPECT_TRUE(agent_->Running());
  EXPECT_EQ(Post({"--pid", agent_pid, "DEVICEAGENT_CLASS", "273", "107", "0"}), 0);
  EXPECT_EQ(agent_->WaitForExit(10s), 0);
  platform::DestroyHandsetWindow(second);
  platform::UnregisterWindowClass("DEVICEAGENT_CLASS");
}

}  // namespace
}  // namespace agent
