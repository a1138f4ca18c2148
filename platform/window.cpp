#include "platform/window.h"

#include <map>
#include <unordered_set>
#include <vector>

#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/framebuffer.h"
#include "platform/window_directory.h"
#include "platform/window_table.h"

namespace platform {
namespace {

struct ClassEntry {
  WindowProcedure procedure = nullptr;
  bool white_background = true;
};

// Never destroyed: threads may still use windows while the process ends.
struct Tables {
  std::mutex mutex;
  std::map<std::string, ClassEntry> classes;
  std::unordered_set<WindowHandle> live;
  // Destroyed windows are kept: a stale handle held by another thread must still be safe to test.
  std::vector<WindowHandle> destroyed;
  WindowHandle foreground = nullptr;
};

Tables& TheTables() {
  static Tables* tables = new Tables;
  return *tables;
}

}  // namespace

std::mutex& WindowTableMutex() { return TheTables().mutex; }

bool LiveWindowLocked(WindowHandle window) {
  return window != nullptr && TheTables().live.count(window) != 0;
}

WindowHandle WindowNeedingPaintLocked(const MessageQueue& queue) {
  for (WindowHandle w : TheTables().live) {
    if (w->queue.get() == &queue && w->visible && w->needs_paint) return w;
  }
  return nullptr;
}

Result RegisterWindowClass(const WindowClassSpec& spec) {
  if (spec.name.empty() || spec.procedure == nullptr) return Result::kInvalid;
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  if (t.classes.count(spec.name) != 0) return Result::kExists;
  t.classes[spec.name] = ClassEntry{spec.procedure, spec.white_background};
  return Result::kOk;
}

WindowHandle CreateHandsetWindow(const WindowSpec& spec) {
  Tables& t = TheTables();
  auto* window = new HandsetWindow;
  {
    std::lock_guard lock(t.mutex);
    auto found = t.classes.find(std::string(spec.class_name));
    if (found == t.classes.end()) {
      delete window;
      return nullptr;
    }
    window->class_name = found->first;
    window->procedure = found->second.procedure;
    window->white_background = found->second.white_background;
    window->title = spec.title;
    window->style = spec.style;
    window->rect = spec.default_rect ? WorkArea() : spec.rect;
    window->queue = CurrentThreadQueue();
    t.live.insert(window);
  }
  // Entered before creation runs: a creation handler may wait a long time (for the PC), and a
  // second instance must find the window meanwhile.
  uint64_t entry = PublishWindow(window, window->class_name, window->title);
  {
    std::lock_guard lock(t.mutex);
    window->directory_entry = entry;
  }
  intptr_t answer = window->procedure(window, message::kCreate, 0,
                                      reinterpret_cast<intptr_t>(spec.create_parameter));
  if (answer == -1) {
    DestroyHandsetWindow(window);
    return nullptr;
  }
  if ((spec.style & kStyleVisible) != 0) ShowHandsetWindow(window, true);
  return window;
}

void DestroyHandsetWindow(WindowHandle window) {
  Tables& t = TheTables();
  {
    std::lock_guard lock(t.mutex);
    if (!LiveWindowLocked(window)) return;
  }
  window->procedure(window, message::kDestroy, 0, 0);
  std::shared_ptr<MessageQueue> queue;
  uint64_t entry = 0;
  {
    std::lock_guard lock(t.mutex);
    t.live.erase(window);
    t.destroyed.push_back(window);
    if (t.foreground == window) t.foreground = nullptr;
    queue = window->queue;
    entry = window->directory_entry;
  }
  if (entry != 0) WithdrawWindow(entry);
  QueueForgetWindow(*queue, window);
  window->procedure = nullptr;
}

bool IsLiveWindow(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  return LiveWindowLocked(window);
}

WindowHandle FindLocalWindow(std::string_view class_name, const std::u16string* title) {
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  for (WindowHandle w : t.live) {
    if (w->class_name == class_name && (title == nullptr || w->title == *title)) return w;
  }
  return nullptr;
}

intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
  switch (message) {
    case message::kClose:
      DestroyHandsetWindow(window);
      return 0;
    case message::kPaint:
      EraseWindowBackground(window);
      return 0;
    default:
      return 0;
  }
}

WindowRect WindowRectOf(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  return LiveWindowLocked(window) ? window->rect : WindowRect{};
}

void MoveHandsetWindow(WindowHandle window, const WindowRect& rect, bool repaint) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(WindowTableMutex());
    if (!LiveWindowLocked(window)) return;
    window->rect = rect;
    if (!repaint || !window->visible) return;
    window->needs_paint = true;
    queue = window->queue;
  }
  QueueWake(*queue);
}

void ShowHandsetWindow(WindowHandle window, bool show) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(WindowTableMutex());
    if (!LiveWindowLocked(window) || window->visible == show) return;
    window->visible = show;
    if (show) {
      window->style |= kStyleVisible;
      window->needs_paint = true;
    } else {
      window->style &= ~kStyleVisible;
    }
    queue = window->queue;
  }
  QueueWake(*queue);
}

bool IsWindowVisible(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  return LiveWindowLocked(window) && window->visible;
}

void InvalidateHandsetWindow(WindowHandle window) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(WindowTableMutex());
    if (!LiveWindowLocked(window)) return;
    window->needs_paint = true;
    queue = window->queue;
  }
  QueueWake(*queue);
}

void UpdateHandsetWindow(WindowHandle window) {
  bool paint = false;
  {
    std::lock_guard lock(WindowTableMutex());
    paint = LiveWindowLocked(window) && window->visible && window->needs_paint &&
            QueueIsCurrentThread(*window->queue);
  }
  if (paint) SendWindowMessage(window, message::kPaint, 0, 0);
}

WindowHandle ForegroundWindow() {
  std::lock_guard lock(WindowTableMutex());
  return TheTables().foreground;
}

void SetForegroundWindow(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  if (LiveWindowLocked(window)) TheTables().foreground = window;
}

std::string ClassNameOf(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  return LiveWindowLocked(window) ? window->class_name : std::string();
}

std::u16string TitleOf(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  return LiveWindowLocked(window) ? window->title : std::u16string();
}

}  // namespace platform
