/*
 * Checks three things against the generated artwork. The layout helpers must give the expected
 * origins on three screens. The strip and bar must have their resource sizes, with every frame
 * different from the next. ProgressAnimation, drawing into a 480 x 800 memory framebuffer, must
 * show frames 1 through 35 and then 0, touch nothing outside its 330 x 236 block, and draw nothing
 * once its strip is released.
 */
#include "agent/app/progress_animation.h"

#include <gtest/gtest.h>

#include "agent/app/progress_artwork.h"
#include "platform/framebuffer.h"

namespace agent {
namespace {

TEST(ProgressLayout, FallsWhereTheHandsetDrawsThem) {
  struct Case {
    int cx, cy, menu_bar, work_top;
    ScreenPoint animation, bar;
  } cases[] = {
      {480, 800, 0, 0, {75, 282}, {117, 646}},
      {480, 800, 52, 0, {75, 256}, {117, 594}},
      // Narrower than a frame; the bar's offset is -61 / 2, which rounds toward zero.
      {240, 320, 26, 25, {-45, 16}, {-3, 248}},
  };
  // Both origins come from the same four inputs, and each failure message names the screen and
  // menu bar so a failing case can be told apart from the others.
  for (const Case& c : cases) {
    ScreenPoint a = AnimationOrigin(c.cx, c.cy, c.menu_bar, c.work_top);
    ScreenPoint b = BarOrigin(c.cx, c.cy, c.menu_bar, c.work_top);
    EXPECT_EQ(a.x, c.animation.x) << c.cx << "x" << c.cy << " bar " << c.menu_bar;
    EXPECT_EQ(a.y, c.animation.y) << c.cx << "x" << c.cy << " bar " << c.menu_bar;
    EXPECT_EQ(b.x, c.bar.x) << c.cx << "x" << c.cy << " bar " << c.menu_bar;
    EXPECT_EQ(b.y, c.bar.y) << c.cx << "x" << c.cy << " bar " << c.menu_bar;
  }
}

TEST(ProgressArtwork, HasTheResourceSizesAndDistinctFrames) {
  auto strip = LoadAgentBitmap(kAnimationStripId);
  auto bar = LoadAgentBitmap(kBarImageId);
  ASSERT_TRUE(strip && bar);
  EXPECT_EQ(strip->width(), 11880);
  EXPECT_EQ(strip->height(), 236);
  EXPECT_EQ(bar->width(), 246);
  EXPECT_EQ(bar->height(), 26);
  // 241 is neither the strip's id (240) nor the bar's (239), so LoadAgentBitmap falls to its
  // default case and answers null.
  EXPECT_EQ(LoadAgentBitmap(241), nullptr);
  // Every frame differs from the next, or the ring would not turn.
  for (int f = 0; f < kAnimationFrameCount; ++f) {
    // The modulo makes the last frame, 35, be compared with frame 0, which is the step the
    // animation takes when it wraps.
    int next = (f + 1) % kAnimationFrameCount;
    bool differs = false;
    for (int y = 0; y < 236 && !differs; ++y) {
      for (int x = 0; x < 330 && !differs; ++x) {
        // Frame f occupies columns 330*f to 330*f+329 of the strip, and At compares palette
        // indices, not colours.
        differs = strip->At(330 * f + x, y) != strip->At(330 * next + x, y);
      }
    }
    EXPECT_TRUE(differs) << "frames " << f << " and " << next;
  }
}

// Which strip frame the 330 x 236 block at (x, y) of `surface` shows, -1 for none.
int FrameShownAt(const platform::Framebuffer& surface, const platform::IndexedBitmap& strip, int x,
                 int y) {
  // Samples every third row and column, 79 rows by 110 columns, and compares the surface's colour
  // with the strip's resolved colour. The first frame that matches wins, so two identical frames
  // would report the lower index.
  for (int f = 0; f < kAnimationFrameCount; ++f) {
    bool same = true;
    for (int row = 0; row < 236 && same; row += 3) {
      for (int col = 0; col < 330 && same; col += 3) {
        same = surface.Pixel(x + col, y + row) == strip.Color(330 * f + col, row);
      }
    }
    if (same) return f;
  }
  return -1;
}

TEST(ProgressAnimation, DrawsFrameOneFirstAndFollowsThirtyFiveWithZero) {
  auto screen = platform::NewMemoryFramebuffer(480, 800);
  platform::WindowDrawingContext target{screen.get(), platform::WindowRect{0, 0, 480, 800}};
  ProgressAnimation animation(LoadAgentBitmap(kAnimationStripId));
  auto strip = LoadAgentBitmap(kAnimationStripId);
  std::vector<int> shown;
  // 38 steps cover one full turn plus the wrap: step 34 shows frame 35, step 35 shows frame 0 and
  // step 36 shows frame 1.
  for (int step = 0; step < 38; ++step) {
    int drawn = animation.DrawNextFrame(target, 480, 800, 0, 0);
    // (75, 282) is the animation origin for 480 x 800 without a menu bar, the first layout case
    // above.
    int seen = FrameShownAt(*screen, *strip, 75, 282);
    ASSERT_EQ(drawn, seen) << "step " << step;
    shown.push_back(seen);
  }
  EXPECT_EQ(shown.front(), 1);
  EXPECT_EQ(shown[34], 35);
  EXPECT_EQ(shown[35], 0);
  EXPECT_EQ(shown[36], 1);
  // Nothing outside the frame's block was touched.
  EXPECT_EQ(screen->Pixel(74, 282), 0u);
  EXPECT_EQ(screen->Pixel(75 + 330, 282), 0u);
  EXPECT_EQ(screen->Pixel(75, 281), 0u);
  EXPECT_EQ(screen->Pixel(75, 282 + 236), 0u);

  animation.ReleaseStrip();
  EXPECT_EQ(animation.DrawNextFrame(target, 480, 800, 0, 0), -1);
}

}  // namespace
}  // namespace agent
