// Drawing on windows: a window's drawing context (the screen seen through the window, origin at
// its top-left corner, clipped to it), memory drawing contexts that hold one selected bitmap,
// straight block copies from one to the other, and the paint bracket a window procedure uses for
// message::kPaint. A context is used by one thread at a time; two threads drawing on one window
// each need their own memory context.
#pragma once

#include "platform/bitmap.h"
#include "platform/framebuffer.h"
#include "platform/window.h"

namespace platform {

// A memory drawing context. Selecting a bitmap answers the one selected before.
class MemoryDrawingContext {
 public:
  const IndexedBitmap* Select(const IndexedBitmap* bitmap) {
    const IndexedBitmap* previous = selected_;
    selected_ = bitmap;
    return previous;
  }
  const IndexedBitmap* selected() const { return selected_; }

 private:
  const IndexedBitmap* selected_ = nullptr;
};

// Where a window's drawing lands. `surface` is the screen unless a test gives its own.
struct WindowDrawingContext {
  Framebuffer* surface = nullptr;
  WindowRect bounds;  // the window's rectangle on the surface
};

// The drawing context of `window` on the screen (empty bounds when the window is gone).
WindowDrawingContext WindowContext(WindowHandle window);

// Copies the width x height block at (source_x, source_y) of the bitmap selected into `source`
// to (x, y) of `target`, pixel for pixel. Whatever lies outside the bitmap or the window is left
// out. Nothing is drawn when no bitmap is selected.
void CopyBlock(const WindowDrawingContext& target, int x, int y, int width, int height,
               const MemoryDrawingContext& source, int source_x, int source_y);

// The paint bracket: BeginWindowPaint marks the window painted, fills its background (white for
// classes that ask for it) and answers its context. Owner thread.
WindowDrawingContext BeginWindowPaint(WindowHandle window);
void EndWindowPaint(WindowHandle window);

// What the default procedure does for message::kPaint.
void EraseWindowBackground(WindowHandle window);

}  // namespace platform
