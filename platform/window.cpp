/*
 * Keeps every window of the process in one table of slots under a single mutex, with the
 * registered classes and the foreground window beside it. A handle packs a slot index and that
 * slot's generation, so once a slot is freed or reused, its old handles look up to nothing.
 * Creation and destruction change the table under the lock but call the window procedure, the
 * directory and the queue only after releasing it, as a procedure may call back into these
 * functions. Geometry, visibility and paint requests set flags on the record and wake the owner's
 * queue.
 */
#include "platform/window.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/drawing.h"
#include "platform/framebuffer.h"
#include "platform/window_directory.h"
#include "platform/window_table.h"

namespace platform {
namespace {

static_assert(sizeof(uintptr_t) == 8, "a handle holds a 32-bit slot and a 32-bit generation");

struct ClassEntry {
  // Copied into each window's record at creation, so unregistering the class leaves live windows
  // unchanged.
  WindowProcedure procedure = nullptr;
  bool white_background = true;
};

// One place of the window table. `generation` moves on each time its window is destroyed.
struct Slot {
  uint32_t generation = 1;
  std::unique_ptr<WindowRecord> record;  // null: free
};

// Never destroyed: threads may still use windows while the process ends.
struct Tables {
  std::mutex mutex;
  std::map<std::string, ClassEntry, std::less<>> classes;
  // Indexed by slot index; it only grows, and freed slots come back through free_slots, the last
  // freed first.
  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  WindowHandle foreground = nullptr;
};

Tables& TheTables() {
  static Tables* tables = new Tables;
  return *tables;
}

// Slot index + 1 in the low half, so that no handle is null; the generation in the high half.
WindowHandle HandleOf(uint32_t index, uint32_t generation) {
  // Slot 2 with generation 5 gives 0x0000000500000003.
  uintptr_t value = (static_cast<uintptr_t>(generation) << 32) | (uintptr_t{index} + 1);
  return reinterpret_cast<WindowHandle>(value);
}

// REQUIRES: the table mutex held.
WindowHandle AddWindowLocked(Tables& t, std::unique_ptr<WindowRecord> record) {
  uint32_t index = 0;
  // A reused slot hands out its already advanced generation, so the new handle differs from the
  // handles the slot gave before.
  if (!t.free_slots.empty()) {
    index = t.free_slots.back();
    t.free_slots.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].record = std::move(record);
  return HandleOf(index, t.slots[index].generation);
}

// REQUIRES: the table mutex held and `window` live.
void FreeWindowLocked(Tables& t, WindowHandle window) {
  auto index = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(window) & 0xFFFFFFFF) - 1);
  Slot& slot = t.slots[index];
  slot.record.reset();
  // Generation 0 is skipped when the counter wraps, so it stays between 1 and 0xFFFFFFFF.
  if (++slot.generation == 0) slot.generation = 1;
  t.free_slots.push_back(index);
}

}  // namespace

std::mutex& WindowTableMutex() { return TheTables().mutex; }

WindowRecord* WindowRecordLocked(WindowHandle window) {
  auto value = reinterpret_cast<uintptr_t>(window);
  uintptr_t low = value & 0xFFFFFFFF;
  if (low == 0) return nullptr;
  Tables& t = TheTables();
  uintptr_t index = low - 1;
  if (index >= t.slots.size()) return nullptr;
  Slot& slot = t.slots[index];
  // A handle to a reused slot carries an older generation and finds nothing; a freed slot not yet
  // reused holds a null record. Records marked destroying are still returned.
  if (slot.generation != static_cast<uint32_t>(value >> 32)) return nullptr;
  return slot.record.get();
}

WindowHandle WindowNeedingPaintLocked(const MessageQueue& queue) {
  Tables& t = TheTables();
  // The first visible window of `queue` marked for painting, in slot order, is returned.
  for (uint32_t i = 0; i < t.slots.size(); ++i) {
    const WindowRecord* w = t.slots[i].record.get();
    if (w != nullptr && w->queue.get() == &queue && w->visible && w->needs_paint) {
      return HandleOf(i, t.slots[i].generation);
    }
  }
  return nullptr;
}

Result RegisterWindowClass(const WindowClassSpec& spec) {
  if (spec.name.empty() || spec.procedure == nullptr) return Result::kInvalid;
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  // A second registration of a name fails and keeps the first procedure.
  if (t.classes.count(spec.name) != 0) return Result::kExists;
  t.classes[spec.name] = ClassEntry{spec.procedure, spec.white_background};
  return Result::kOk;
}

Result UnregisterWindowClass(std::string_view name) {
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  auto found = t.classes.find(name);
  if (found == t.classes.end()) return Result::kNotFound;
  t.classes.erase(found);
  return Result::kOk;
}

WindowHandle CreateHiddenWindow(std::string_view class_name, WindowProcedure procedure,
                                bool* class_registered) {
  WindowClassSpec spec;
  spec.name = std::string(class_name);
  spec.procedure = procedure;
  spec.white_background = false;
  *class_registered = RegisterWindowClass(spec) == Result::kOk;
  // Style 0 leaves kStyleVisible clear, so the window is not shown.
  WindowSpec window;
  window.class_name = class_name;
  window.default_rect = false;
  window.rect = WindowRect{0, 0, 1, 1};
  return CreateHandsetWindow(window);
}

WindowHandle CreateHandsetWindow(const WindowSpec& spec) {
  Tables& t = TheTables();
  WindowHandle window = nullptr;
  WindowProcedure procedure = nullptr;
  std::string class_name;
  std::u16string title(spec.title);
  {
    std::lock_guard lock(t.mutex);
    auto found = t.classes.find(spec.class_name);
    if (found == t.classes.end()) return nullptr;
    auto record = std::make_unique<WindowRecord>();
    // The class name and procedure are kept in locals for the calls made after the lock is
    // released.
    record->class_name = class_name = found->first;
    record->procedure = procedure = found->second.procedure;
    record->white_background = found->second.white_background;
    record->title = title;
    record->style = spec.style;
    record->rect = spec.default_rect ? WorkArea() : spec.rect;
    // The creating thread's queue becomes the window's owner; paint and show requests wake it.
    record->queue = CurrentThreadQueue();
    window = AddWindowLocked(t, std::move(record));
  }
  // Entered before creation runs: a creation handler may wait a long time (for the PC), and a
  // second instance must find the window meanwhile.
  uint64_t entry = PublishWindow(window, class_name, title);
  {
    std::lock_guard lock(t.mutex);
    if (WindowRecord* record = WindowRecordLocked(window)) record->directory_entry = entry;
  }
  // The procedure runs without the lock, so it may call these functions, DestroyHandsetWindow
  // among them.
  intptr_t answer =
      procedure(window, message::kCreate, 0, reinterpret_cast<intptr_t>(spec.create_parameter));
  // Answering -1 to kCreate destroys the window, which sends it kDestroy, and creation returns
  // null.
  if (answer == -1) {
    DestroyHandsetWindow(window);
    return nullptr;
  }
  if (!IsLiveWindow(window)) return nullptr;  // destroyed by its own creation handler
  if ((spec.style & kStyleVisible) != 0) ShowHandsetWindow(window, true);
  return window;
}

void DestroyHandsetWindow(WindowHandle window) {
  Tables& t = TheTables();
  WindowProcedure procedure = nullptr;
  {
    std::lock_guard lock(t.mutex);
    WindowRecord* record = WindowRecordLocked(window);
    // The flag also hides the window from FindLocalWindow while kDestroy runs.
    if (record == nullptr || record->destroying) return;
    record->destroying = true;
    procedure = record->procedure;
  }
  procedure(window, message::kDestroy, 0, 0);
  // The queue is held here so it can be told to forget the window after the record is freed.
  std::shared_ptr<MessageQueue> queue;
  uint64_t entry = 0;
  {
    std::lock_guard lock(t.mutex);
    WindowRecord* record = WindowRecordLocked(window);
    queue = record->queue;
    entry = record->directory_entry;
    // Clearing it makes ForegroundWindow answer null rather than a handle to a freed window.
    if (t.foreground == window) t.foreground = nullptr;
    FreeWindowLocked(t, window);
  }
  // An entry of 0 means no directory entry was recorded; withdrawal and queue cleanup run after
  // the lock is released.
  if (entry != 0) WithdrawWindow(entry);
  QueueForgetWindow(*queue, window);
}

bool IsLiveWindow(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  return LiveWindowLocked(window);
}

WindowHandle FindLocalWindow(std::string_view class_name, const std::u16string* title) {
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  for (uint32_t i = 0; i < t.slots.size(); ++i) {
    const WindowRecord* w = t.slots[i].record.get();
    // Windows being destroyed are skipped; the first match in slot order wins.
    if (w != nullptr && !w->destroying && w->class_name == class_name &&
        (title == nullptr || w->title == *title)) {
      return HandleOf(i, t.slots[i].generation);
    }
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
  const WindowRecord* record = WindowRecordLocked(window);
  return record != nullptr ? record->rect : WindowRect{};
}

void MoveHandsetWindow(WindowHandle window, const WindowRect& rect, bool repaint) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(WindowTableMutex());
    WindowRecord* record = WindowRecordLocked(window);
    if (record == nullptr) return;
    record->rect = rect;
    // Without repaint, or while the window is hidden, only the rectangle changes and the owner is
    // not woken.
    if (!repaint || !record->visible) return;
    record->needs_paint = true;
    queue = record->queue;
  }
  QueueWake(*queue);
}

void ShowHandsetWindow(WindowHandle window, bool show) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(WindowTableMutex());
    WindowRecord* record = WindowRecordLocked(window);
    // Showing a shown window or hiding a hidden one changes nothing and wakes nobody.
    if (record == nullptr || record->visible == show) return;
    record->visible = show;
    if (show) {
      record->style |= kStyleVisible;
      record->needs_paint = true;
    } else {
      // needs_paint is left set; a hidden window is not chosen for painting until it is shown.
      record->style &= ~kStyleVisible;
    }
    queue = record->queue;
  }
  QueueWake(*queue);
}

bool IsWindowVisible(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  const WindowRecord* record = WindowRecordLocked(window);
  return record != nullptr && record->visible;
}

void InvalidateHandsetWindow(WindowHandle window) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(WindowTableMutex());
    WindowRecord* record = WindowRecordLocked(window);
    if (record == nullptr) return;
    record->needs_paint = true;
    queue = record->queue;
  }
  QueueWake(*queue);
}

void UpdateHandsetWindow(WindowHandle window) {
  bool paint = false;
  {
    std::lock_guard lock(WindowTableMutex());
    const WindowRecord* record = WindowRecordLocked(window);
    paint = record != nullptr && record->visible && record->needs_paint &&
            QueueIsCurrentThread(*record->queue);
  }
  // The message is sent after the lock is released, because the paint handler may call back into
  // the table.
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
  const WindowRecord* record = WindowRecordLocked(window);
  return record != nullptr ? record->class_name : std::string();
}

std::u16string TitleOf(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  const WindowRecord* record = WindowRecordLocked(window);
  return record != nullptr ? record->title : std::u16string();
}

}  // namespace platform
