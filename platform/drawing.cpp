/*
 * Implements window drawing over the shared screen framebuffer. A context pairs the screen with a
 * window's rectangle read under the window-table lock. CopyBlock turns a selected bitmap's palette
 * indices into screen pixels. The paint bracket erases the background before handing out the
 * context.
 */
#include "platform/drawing.h"

#include <algorithm>

#include "platform/window_table.h"

namespace platform {

namespace {
constexpr uint32_t kWhite = 0x00FFFFFF;
}  // namespace

WindowDrawingContext WindowContext(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  const WindowRecord* record = WindowRecordLocked(window);
  // A window that is gone gets empty bounds, so a later CopyBlock clips everything away.
  if (record == nullptr) return WindowDrawingContext{&Screen(), WindowRect{}};
  return WindowDrawingContext{&Screen(), record->rect};
}

void CopyBlock(const WindowDrawingContext& target, int x, int y, int width, int height,
               const MemoryDrawingContext& source, int source_x, int source_y) {
  const IndexedBitmap* bitmap = source.selected();
  Framebuffer* surface = target.surface;
  if (bitmap == nullptr || surface == nullptr) return;
  // Clip the block against the bitmap, the window and the surface, in source terms.
  int left = std::max({0, -source_x, -x, -(target.bounds.left + x)});
  int top = std::max({0, -source_y, -y, -(target.bounds.top + y)});
  int right = std::min({width, bitmap->width() - source_x, target.bounds.width() - x,
                        surface->width() - (target.bounds.left + x)});
  int bottom = std::min({height, bitmap->height() - source_y, target.bounds.height() - y,
                         surface->height() - (target.bounds.top + y)});
  if (left >= right || top >= bottom) return;
  const auto& palette = bitmap->palette();
  for (int row = top; row < bottom; ++row) {
    const uint8_t* from = bitmap->Row(source_y + row) + source_x;
    uint32_t* to = surface->Row(target.bounds.top + y + row) + target.bounds.left + x;
    // Each source byte indexes the bitmap's palette, which supplies the 32-bit pixel.
    for (int col = left; col < right; ++col) to[col] = palette[from[col]];
  }
}

WindowDrawingContext BeginWindowPaint(WindowHandle window) {
  EraseWindowBackground(window);
  return WindowContext(window);
}

void EndWindowPaint(WindowHandle) {}

void EraseWindowBackground(WindowHandle window) {
  WindowRect rect;
  bool white = false;
  {
    std::lock_guard lock(WindowTableMutex());
    WindowRecord* record = WindowRecordLocked(window);
    if (record == nullptr) return;
    // needs_paint is cleared and the rectangle copied under the lock; the fill itself runs after
    // the lock is released.
    record->needs_paint = false;
    rect = record->rect;
    white = record->white_background;
  }
  if (white) Screen().Fill(rect, kWhite);
}

}  // namespace platform
