/*
 * Places and draws the progress animation and the bar beneath it. AnimationOrigin and BarOrigin
 * turn the screen size, menu bar height and work-area top into top-left corners. ProgressAnimation
 * owns the frame strip and draws under its mutex, so ReleaseStrip on the GUI thread cannot free
 * the strip mid-draw. StartAnimationThread runs a detached thread that draws one frame every 50
 * ms, starting after 600 ms, until the process ends.
 */
#include "agent/app/progress_animation.h"

#include <chrono>
#include <thread>

#include "agent/app/progress_artwork.h"
#include "platform/display.h"

namespace agent {

// Centres horizontally and centres vertically within the height left after the menu bar and
// work-area top; for example, a 100-wide frame on a 480-wide screen gets x = 190.
ScreenPoint AnimationOrigin(int cx, int cy, int menu_bar, int work_top) {
  return ScreenPoint{(cx - kAnimationFrameWidth) / 2,
                     (cy - menu_bar - work_top - kAnimationFrameHeight) / 2};
}

ScreenPoint BarOrigin(int cx, int cy, int menu_bar, int work_top) {
  // The bottom of an animation centred on the full height. The bar is centred between that and cy
  // minus twice the menu bar and the work-area top.
  int below_animation = (cy - kAnimationFrameHeight) / 2 + kAnimationFrameHeight;
  return ScreenPoint{
      (cx - kBarImageWidth) / 2,
      below_animation + (cy - 2 * menu_bar - kBarImageHeight - work_top - below_animation) / 2};
}

ProgressAnimation::ProgressAnimation(std::unique_ptr<platform::IndexedBitmap> strip)
    : strip_(std::move(strip)) {}

int ProgressAnimation::DrawNextFrame(const platform::WindowDrawingContext& target, int cx, int cy,
                                     int menu_bar, int work_top) {
  std::lock_guard lock(mutex_);
  // After ReleaseStrip nothing is drawn, and the thread keeps looping without drawing.
  if (strip_ == nullptr) return -1;
  // Wraps to 0 after the last frame.
  frame_index_ = (frame_index_ + 1) % kAnimationFrameCount;
  context_.Select(strip_.get());
  ScreenPoint at = AnimationOrigin(cx, cy, menu_bar, work_top);
  platform::CopyBlock(target, at.x, at.y, kAnimationFrameWidth, kAnimationFrameHeight, context_,
                      kAnimationFrameWidth * frame_index_, 0);
  return frame_index_;
}

void ProgressAnimation::ReleaseStrip() {
  std::lock_guard lock(mutex_);
  // Deselects first so the context no longer holds the bitmap being freed.
  context_.Select(nullptr);
  strip_.reset();
}

void StartAnimationThread(ProgressAnimation* animation, platform::WindowHandle window,
                          int menu_bar) {
  // Takes the menu bar height once but reads the screen size and work area anew for each frame.
  std::thread([animation, window, menu_bar] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    for (;;) {
      platform::WindowDrawingContext target = platform::WindowContext(window);
      platform::WindowRect work = platform::WorkArea();
      animation->DrawNextFrame(target, platform::ScreenWidth(), platform::ScreenHeight(), menu_bar,
                               work.top);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }).detach();
}

}  // namespace agent
