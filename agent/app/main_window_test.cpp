/*
 * Tests ApplyFullScreenRequest on a window of a test-only class, so the agent's own window state
 * stays unset. Each call sets all three shell parts from its flags and stretches the window over
 * the whole screen. Sending the same request through MainWindowProcedure, where no main window
 * exists, answers -1 and leaves the shell parts as they were.
 */
#include "agent/app/main_window.h"

#include <gtest/gtest.h>

#include "platform/handset_root.h"
#include "platform/shell.h"
#include "testsupport/temp_handset.h"

namespace agent {
namespace {

// Handles nothing itself, so whatever changes on the window comes from ApplyFullScreenRequest
// alone.
intptr_t PlainProcedure(platform::WindowHandle w, uint32_t id, uintptr_t first, intptr_t second) {
  return platform::DefaultWindowProcedure(w, id, first, second);
}

TEST(FullScreenRequest, FlagsHideOrShowTheThreeShellPartsAndTheWindowTakesTheScreen) {
  testsupport::TempHandset handset;
  platform::SetHandsetRoot(handset.root());
  platform::RegisterWindowClass({"FullScreenTestClass", PlainProcedure, false});
  platform::WindowSpec spec;
  spec.class_name = "FullScreenTestClass";
  spec.default_rect = false;
  // Starts at 480 by 748, so the height of 800 checked afterwards shows that the request moved the
  // window.
  spec.rect = platform::WindowRect{0, 0, 480, 748};
  platform::WindowHandle window = platform::CreateHandsetWindow(spec);
  ASSERT_NE(window, nullptr);

  // 0x2A is 0x02 | 0x08 | 0x20, so all three hide flags are set.
  EXPECT_EQ(ApplyFullScreenRequest(window, 0x2A), 0);
  EXPECT_EQ(platform::HiddenShellParts(), platform::full_screen::kHideTaskBar |
                                              platform::full_screen::kHideInputPanelButton |
                                              platform::full_screen::kHideStartIcon);
  EXPECT_EQ(platform::ForegroundWindow(), window);
  platform::WindowRect rect = platform::WindowRectOf(window);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.width(), 480);
  EXPECT_EQ(rect.height(), 800);

  // Every call sets all three parts again, so a part hidden by the last call shows once its flag
  // is clear.
  EXPECT_EQ(ApplyFullScreenRequest(window, 0x08), 0);
  EXPECT_EQ(platform::HiddenShellParts(), platform::full_screen::kHideInputPanelButton);
  EXPECT_EQ(ApplyFullScreenRequest(window, 0), 0);
  EXPECT_EQ(platform::HiddenShellParts(), 0u);

  // Without a main window the request answers -1 and changes nothing.
  EXPECT_EQ(MainWindowProcedure(window, kFullScreenRequestMessage, 0, 0x2A), -1);
  EXPECT_EQ(platform::HiddenShellParts(), 0u);
  platform::DestroyHandsetWindow(window);
}

}  // namespace
}  // namespace agent
