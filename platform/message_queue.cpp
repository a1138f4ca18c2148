/*
 * Gives each thread one message queue and routes window messages to the queue of the window's
 * owner, found through the window table. A queue holds posted messages, addresses of messages
 * other threads are sending and waiting on, a pending quit and timers, all guarded by its one
 * mutex. GetMessage and PeekMessage take messages through NextMessage in the order sent, posted,
 * quit, due timer, paint. Every change an owner could be waiting for bumps the generation and
 * notifies changed. Code here takes the window table's mutex before a queue mutex, never while
 * holding one.
 */
#include "platform/message_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "platform/window_table.h"

namespace platform {

using Clock = std::chrono::steady_clock;

namespace {

// A message sent from another thread; the sender waits on `done`.
struct SentMessage {
  // Lives on the sending thread's stack; the queue holds only its address, which stays valid
  // because the sender does not return until done is set.
  WindowMessage message;
  intptr_t result = 0;
  bool done = false;
};

struct Timer {
  WindowHandle window = nullptr;
  uintptr_t id = 0;
  std::chrono::milliseconds interval{0};
  Clock::time_point due;
  TimerCallback callback = nullptr;
};

}  // namespace

struct MessageQueue {
  std::thread::id owner = std::this_thread::get_id();
  std::mutex mutex;
  std::condition_variable changed;   // the owner waits here
  std::condition_variable answered;  // senders wait here
  std::deque<WindowMessage> posted;
  std::deque<SentMessage*> sent;
  std::vector<Timer> timers;
  uint64_t generation = 0;  // bumped by every post, send and wake
  bool quit = false;
  int quit_code = 0;
};

std::shared_ptr<MessageQueue> CurrentThreadQueue() {
  // Each thread makes its queue on first call; window records hold their own shared_ptr to it, so
  // a queue can outlive its thread while any record points at it.
  thread_local std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
  return queue;
}

bool QueueIsCurrentThread(const MessageQueue& queue) {
  return queue.owner == std::this_thread::get_id();
}

void QueuePost(MessageQueue& queue, const WindowMessage& message) {
  {
    std::lock_guard lock(queue.mutex);
    queue.posted.push_back(message);
    ++queue.generation;
  }
  queue.changed.notify_all();
}

void QueueWake(MessageQueue& queue) {
  {
    std::lock_guard lock(queue.mutex);
    ++queue.generation;
  }
  queue.changed.notify_all();
}

void QueueForgetWindow(MessageQueue& queue, WindowHandle window) {
  std::lock_guard lock(queue.mutex);
  // Sent messages for the window stay queued; once its record is gone, ProcedureOf finds none when
  // the owner runs them and the sender receives 0.
  std::erase_if(queue.posted, [&](const WindowMessage& m) { return m.window == window; });
  std::erase_if(queue.timers, [&](const Timer& t) { return t.window == window; });
}

namespace {

std::shared_ptr<MessageQueue> QueueOf(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  const WindowRecord* record = WindowRecordLocked(window);
  return record != nullptr ? record->queue : nullptr;
}

WindowProcedure ProcedureOf(WindowHandle window) {
  std::lock_guard lock(WindowTableMutex());
  const WindowRecord* record = WindowRecordLocked(window);
  return record != nullptr ? record->procedure : nullptr;
}

// Whether `window` has timer `timer_id`, and its callback (null: none).
bool LookUpTimer(WindowHandle window, uintptr_t timer_id, TimerCallback* callback) {
  std::shared_ptr<MessageQueue> queue = QueueOf(window);
  if (queue == nullptr) return false;
  std::lock_guard lock(queue->mutex);
  for (const Timer& t : queue->timers) {
    if (t.window == window && t.id == timer_id) {
      *callback = t.callback;
      return true;
    }
  }
  return false;
}

// Runs the messages other threads sent to this thread's windows. Called with the lock held; it
// is released around each procedure call.
void RunSentMessages(MessageQueue& queue, std::unique_lock<std::mutex>& lock) {
  while (!queue.sent.empty()) {
    // Popped before the lock is released, so a procedure that itself peeks or gets messages,
    // reentering this loop, cannot run the same message twice.
    SentMessage* sent = queue.sent.front();
    queue.sent.pop_front();
    // The procedure runs unlocked so that it may post, send or set timers on this same queue, all
    // of which take the queue mutex.
    lock.unlock();
    const WindowMessage& m = sent->message;
    WindowProcedure procedure = ProcedureOf(m.window);
    intptr_t result = procedure != nullptr ? procedure(m.window, m.id, m.first, m.second) : 0;
    lock.lock();
    sent->result = result;
    sent->done = true;
    queue.answered.notify_all();
  }
}

// A visible window of this queue that waits to be painted.
WindowHandle WindowNeedingPaint(const MessageQueue& queue) {
  std::lock_guard lock(WindowTableMutex());
  return WindowNeedingPaintLocked(queue);
}

bool TakeDueTimer(MessageQueue& queue, WindowMessage* out, bool remove) {
  Clock::time_point now = Clock::now();
  for (Timer& t : queue.timers) {
    if (t.due > now) continue;
    *out = WindowMessage{t.window, message::kTimer, t.id, 0, true};
    // A peek that does not remove leaves due unchanged, so the next look reports the same timer
    // again.
    if (remove) t.due = now + t.interval;
    return true;
  }
  return false;
}

std::optional<Clock::time_point> NextTimerDue(const MessageQueue& queue) {
  std::optional<Clock::time_point> next;
  for (const Timer& t : queue.timers) {
    if (!next || t.due < *next) next = t.due;
  }
  return next;
}

// One step of getting a message. True with *out filled when there is one.
bool NextMessage(MessageQueue& queue, std::unique_lock<std::mutex>& lock, WindowMessage* out,
                 bool remove) {
  RunSentMessages(queue, lock);
  if (!queue.posted.empty()) {
    *out = queue.posted.front();
    if (remove) queue.posted.pop_front();
    return true;
  }
  // A quit comes out only after every posted message has been taken; with remove false the flag
  // stays, so a later GetMessage still ends the loop.
  if (queue.quit) {
    *out = WindowMessage{nullptr, message::kQuit, static_cast<uintptr_t>(queue.quit_code), 0};
    if (remove) queue.quit = false;
    return true;
  }
  if (TakeDueTimer(queue, out, remove)) return true;
  // Released because WindowNeedingPaint takes the window table's mutex, which must not be taken
  // under a queue mutex.
  lock.unlock();
  WindowHandle paint = WindowNeedingPaint(queue);
  lock.lock();
  if (paint != nullptr) {
    *out = WindowMessage{paint, message::kPaint, 0, 0};
    return true;
  }
  return false;
}

}  // namespace

Result PostWindowMessage(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second) {
  std::lock_guard lock(WindowTableMutex());
  const WindowRecord* record = WindowRecordLocked(window);
  if (record == nullptr) return Result::kNotFound;
  if (message::OnlyThePlatformMakes(id)) return Result::kInvalid;
  QueuePost(*record->queue, WindowMessage{window, id, first, second});
  return Result::kOk;
}

intptr_t SendWindowMessage(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second) {
  std::shared_ptr<MessageQueue> queue = QueueOf(window);
  if (queue == nullptr) return 0;
  // On the owner thread the procedure is called directly; queuing and waiting would block the very
  // thread that has to run it.
  if (QueueIsCurrentThread(*queue)) {
    WindowProcedure procedure = ProcedureOf(window);
    return procedure != nullptr ? procedure(window, id, first, second) : 0;
  }
  SentMessage sent{WindowMessage{window, id, first, second}};
  std::unique_lock lock(queue->mutex);
  queue->sent.push_back(&sent);
  ++queue->generation;
  queue->changed.notify_all();
  queue->answered.wait(lock, [&] { return sent.done; });
  return sent.result;
}

bool GetMessage(WindowMessage* out) {
  std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
  std::unique_lock lock(queue->mutex);
  for (;;) {
    // Read before NextMessage, which may drop the lock; if a post, send, wake or timer change
    // lands meanwhile, the generation differs and the loop looks again instead of sleeping.
    uint64_t seen = queue->generation;
    if (NextMessage(*queue, lock, out, true)) {
      // A window-less kQuit can come only from the quit flag, since PostWindowMessage refuses
      // kQuit and needs a live window.
      return !(out->id == message::kQuit && out->window == nullptr);
    }
    if (queue->generation != seen) continue;
    std::optional<Clock::time_point> due = NextTimerDue(*queue);
    auto woken = [&] { return queue->generation != seen; };
    if (due) {
      // Sleeps at most until the nearest timer is due, then loops and lets TakeDueTimer find it.
      // Example: with timers due in 5 ms and 20 ms, the owner wakes after 5 ms unless something
      // arrives sooner.
      queue->changed.wait_until(lock, *due, woken);
    } else {
      queue->changed.wait(lock, woken);
    }
  }
}

bool PeekMessage(WindowMessage* out, bool remove) {
  std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
  std::unique_lock lock(queue->mutex);
  return NextMessage(*queue, lock, out, remove);
}

void TranslateWindowMessage(const WindowMessage&) {}

intptr_t DispatchWindowMessage(const WindowMessage& m) {
  if (m.window == nullptr) return 0;
  if (m.id == message::kTimer && m.timer_fired) {
    TimerCallback callback = nullptr;
    // Looked up by window and id at dispatch time, so if the timer was killed or its window
    // destroyed after the firing was taken, this answers 0 and calls nothing.
    if (!LookUpTimer(m.window, m.first, &callback)) return 0;
    if (callback != nullptr) {
      callback(m.window, m.first);
      return 0;
    }
  }
  WindowProcedure procedure = ProcedureOf(m.window);
  return procedure != nullptr ? procedure(m.window, m.id, m.first, m.second) : 0;
}

void PostQuitMessage(int exit_code) {
  std::shared_ptr<MessageQueue> queue = CurrentThreadQueue();
  {
    std::lock_guard lock(queue->mutex);
    // A second call before the loop takes the quit overwrites the code: one quit comes out,
    // carrying the last code.
    queue->quit = true;
    queue->quit_code = exit_code;
    ++queue->generation;
  }
  queue->changed.notify_all();
}

Result SetWindowTimer(WindowHandle window, uintptr_t timer_id, uint32_t interval_ms,
                      TimerCallback callback) {
  std::shared_ptr<MessageQueue> queue = QueueOf(window);
  if (queue == nullptr) return Result::kNotFound;
  {
    std::lock_guard lock(queue->mutex);
    std::erase_if(queue->timers,
                  [&](const Timer& t) { return t.window == window && t.id == timer_id; });
    auto interval = std::chrono::milliseconds(interval_ms);
    queue->timers.push_back(Timer{window, timer_id, interval, Clock::now() + interval, callback});
    // Wakes an owner sleeping toward an older deadline so that it recomputes NextTimerDue.
    ++queue->generation;
  }
  queue->changed.notify_all();
  return Result::kOk;
}

void KillWindowTimer(WindowHandle window, uintptr_t timer_id) {
  std::shared_ptr<MessageQueue> queue = QueueOf(window);
  if (queue == nullptr) return;
  std::lock_guard lock(queue->mutex);
  // No wake is needed: an owner sleeping until this timer's deadline just finds nothing due and
  // waits again.
  std::erase_if(queue->timers,
                [&](const Timer& t) { return t.window == window && t.id == timer_id; });
}

}  // namespace platform
