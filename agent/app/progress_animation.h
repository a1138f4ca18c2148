// The main window's pictures: where the animation and the bar go, and the animation itself, one
// frame every 50 ms on a thread of its own from 600 ms after it starts until the process ends.
// The animation and the painter each draw through their own memory context, so the two never
// interleave a select with the other's copy.
#pragma once

#include <memory>
#include <mutex>

#include "platform/bitmap.h"
#include "platform/drawing.h"
#include "platform/window.h"

namespace agent {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Origins on a cx x cy screen with a menu bar of `menu_bar` pixels (0 without one) and the work
// area starting at `work_top`. Integer divisions round toward zero.
ScreenPoint AnimationOrigin(int cx, int cy, int menu_bar, int work_top);
ScreenPoint BarOrigin(int cx, int cy, int menu_bar, int work_top);

// The animation: the strip, the frame index and its own memory context. DrawNextFrame may run on
// the animation thread while ReleaseStrip runs on the GUI thread.
class ProgressAnimation {
 public:
  explicit ProgressAnimation(std::unique_ptr<platform::IndexedBitmap> strip);

  // Advances the frame index (35 is followed by 0, so the first frame drawn is 1) and copies
  // that frame to the animation's origin in `target`. Answers the frame drawn, -1 when the strip
  // is gone.
  int DrawNextFrame(const platform::WindowDrawingContext& target, int cx, int cy, int menu_bar,
                    int work_top);

  // Deletes the strip; no frame is drawn afterwards.
  void ReleaseStrip();

 private:
  std::mutex mutex_;
  std::unique_ptr<platform::IndexedBitmap> strip_;
  platform::MemoryDrawingContext context_;
  int frame_index_ = 0;
};

// Starts the animation thread for `window`; it draws until the process ends.
void StartAnimationThread(ProgressAnimation* animation, platform::WindowHandle window,
                          int menu_bar);

}  // namespace agent
