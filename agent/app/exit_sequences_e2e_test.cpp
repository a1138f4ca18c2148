// The ways a serving DeviceAgent ends: close commands and low memory posted through handsetctl,
// battery changes in the registry, stop signals; and what it shows meanwhile.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "agent/app/agent_run_test_util.h"
#include "agent/app/progress_animation.h"
#include "agent/app/progress_artwork.h"
#include "platform/framebuffer.h"
#include "platform/handset_root.h"
#include "platform/registry.h"

namespace agent {
namespace {

using namespace std::chrono_literals;

// Each test, or each loop pass, calls Start, which replaces handset_ and agent_ with fresh ones.
// pc_ keeps the PC session open until the agent ends.
class ServingAgent : public ::testing::Test {
 protected:
  void Start(const testsupport::HandsetOptions& options = {}) {
    handset_ = std::make_unique<testsupport::TempHandset>(options);
    test::InstallRecorder(*handset_);
    agent_ = test::StartAgent(*handset_);
    ASSERT_TRUE(agent_);
    ASSERT_TRUE(pc_.ConnectAndGreet(*handset_));
    // Points this test process's own platform calls, such as the registry write in SetBattery, at
    // the agent's handset.
    platform::SetHandsetRoot(handset_->root());
  }
  // Posts to the window of class DEVICEAGENT_CLASS titled "Tavio", with 0 as the last parameter.
  // Answers handsetctl's exit code, or nullopt when it could not start or did not end within 10 s.
  std::optional<int> Post(const std::string& message, const std::string& first) {
    return test::RunHandsetctl(*handset_,
                               {"post", "DEVICEAGENT_CLASS", "Tavio", message, first, "0"});
  }
  // Writes the value the agent's battery watch reports. The agent then ends only if BatteryTooLow
  // holds.
  void SetBattery(uint32_t value) {
    ASSERT_TRUE(platform::Ok(platform::WriteRegistryNumber(platform::RegistryRoot::kLocalMachine,
                                                           "System\\State\\Hardware\\MITs",
                                                           "BatteryStatus", value)));
  }

  std::unique_ptr<testsupport::TempHandset> handset_;
  std::unique_ptr<testsupport::AgentProcess> agent_;
  test::PcStandIn pc_;
};

TEST_F(ServingAgent, CloseCommands107And108EndAlikeAndOtherCommandsDoNot) {
  // 109 comes first to show that an unlisted command leaves the agent serving. The close command
  // then ends it with code 0, and no message program runs on this way out.
  for (const char* command : {"107", "108"}) {
    SCOPED_TRACE(command);
    Start();
    EXPECT_EQ(Post("273", "109"), 0);
    EXPECT_EQ(Post("273", command), 0);
    EXPECT_EQ(agent_->WaitForExit(5s), 0);
    EXPECT_EQ(test::Recorded(*handset_), "");
    EXPECT_NE(Post("273", command), 0) << "no window is left to post to";
  }
}

// Allows 10 s for the exit because the memory message is shown before the agent ends.
TEST_F(ServingAgent, LowMemoryMessageShowsTheMemoryTextThenEnds) {
  Start();
  EXPECT_EQ(Post("1023", "0"), 0);
  EXPECT_EQ(agent_->WaitForExit(10s), 0);
  EXPECT_EQ(test::Recorded(*handset_), test::kMemoryLow) << "the agent waits for the program";
}

TEST_F(ServingAgent, BatteryChangeEndsOnlyWhenLow) {
  Start();
  // 0x13 is a change that must leave the agent serving; 0x04 below is one that ends it.
  SetBattery(0x13);
  // Three times the notification's 200 ms bound: a low-bits-3 change must not end it.
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(agent_->Running());
  SetBattery(0x04);
  EXPECT_EQ(agent_->WaitForExit(5s), 0);
  // AwaitRecorded rather than Recorded, because the power message program may finish after the
  // agent.
  EXPECT_EQ(test::AwaitRecorded(*handset_), test::kPowerLowWhileRunning);
}

TEST_F(ServingAgent, StopSignalsEndLikeTheCloseCommands) {
  // Each signal reaches the window as the stop request and leaves through the same path as the
  // close commands, so nothing is shown.
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    Start();
    ASSERT_EQ(kill(agent_->pid(), signal_number), 0);
    EXPECT_EQ(agent_->WaitForExit(5s), 0);
    EXPECT_EQ(test::Recorded(*handset_), "");
  }
}

// Whether the block at (x, y) of the screen shows `image` (or any frame of the strip).
bool ShowsImage(const platform::ScreenImage& screen, const platform::IndexedBitmap& image,
                int source_x, int x, int y, int width, int height) {
  // Stops at the first differing pixel. The screen index is (y + row) * width + x + col. The
  // source column is offset by source_x, which picks one frame out of a strip: frame f starts at
  // kAnimationFrameWidth * f.
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      uint32_t pixel = screen.pixels[static_cast<size_t>(y + row) * screen.width + x + col];
      if (pixel != image.Color(source_x + col, row)) return false;
    }
  }
  return true;
}

int FrameOnScreen(const platform::ScreenImage& screen, const platform::IndexedBitmap& strip) {
  // The animation thread keeps advancing, so any frame found at the place counts.
  for (int f = 0; f < kAnimationFrameCount; ++f) {
    if (ShowsImage(screen, strip, kAnimationFrameWidth * f, 75, 282, kAnimationFrameWidth,
                   kAnimationFrameHeight)) {
      return f;
    }
  }
  return -1;
}

TEST_F(ServingAgent, ScreenShowsAnimationAndBarWhereTheyBelongAndScreenshotSavesIt) {
  testsupport::HandsetOptions options;
  // A zero-height menu bar fixes the places the animation and the bar are checked at.
  options.extra_ini.emplace("device", "menu_bar_height = 0");
  Start(options);
  auto strip = LoadAgentBitmap(kAnimationStripId);
  auto bar = LoadAgentBitmap(kBarImageId);
  platform::ScreenImage screen;
  auto deadline = std::chrono::steady_clock::now() + 4s;
  bool drawn = false;
  // Polls every 20 ms for up to 4 s, because the animation thread first draws only after 600 ms.
  while (!drawn && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    drawn = platform::Ok(platform::ReadScreenFile(handset_->root(), &screen)) &&
            FrameOnScreen(screen, *strip) >= 0 &&
            ShowsImage(screen, *bar, 0, 117, 646, kBarImageWidth, kBarImageHeight);
  }
  ASSERT_TRUE(drawn) << "animation at (75, 282) and bar at (117, 646) never both showed";
  EXPECT_EQ(screen.width, 480);
  EXPECT_EQ(screen.height, 800);
  // The top-left pixel lies outside both images.
  EXPECT_EQ(screen.pixels[0], 0xFFFFFFu) << "the window's white ground";

  std::string png = handset_->root() + "/screen.png";
  ASSERT_EQ(test::RunHandsetctl(*handset_, {"screenshot", png}), 0);
  std::ifstream in(png, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  // The eight fixed bytes every PNG file starts with.
  EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
  // When set, the screenshot is also copied to that path, overwriting any file there.
  if (const char* keep = std::getenv("AGENT_SCREENSHOT_COPY")) {
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  }
  // Ends the agent through a close command so it does not outlive the test.
  EXPECT_EQ(Post("273", "107"), 0);
  EXPECT_EQ(agent_->WaitForExit(5s), 0);
}

}  // namespace
}  // namespace agent
