// The process's table of live windows and what a window is made of. Platform-internal: window.cpp,
// message_queue.cpp and the drawing code share it.
//
// A window handle is not an address: it names a slot of the table and the slot's generation.
// Destroying a window frees its record and moves the slot to its next generation, so a stale
// handle held by any thread (or a number that came in a message) names nothing and is harmless,
// and a later window in the same slot never answers to it. A record is only reached through
// WindowRecordLocked, under WindowTableMutex(), and only used while that mutex is held; its
// fields other than the atomics are guarded by it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/message_queue.h"
#include "platform/window.h"

namespace platform {

struct MessageQueue;

struct WindowRecord {
  std::string class_name;
  WindowProcedure procedure = nullptr;
  bool white_background = true;
  std::u16string title;
  uint32_t style = 0;
  WindowRect rect;
  bool visible = false;
  bool destroying = false;              // DestroyHandsetWindow has begun
  std::shared_ptr<MessageQueue> queue;  // the owner thread's
  std::atomic<bool> needs_paint{false};
  uint64_t directory_entry = 0;  // 0: not entered in the handset's window directory
};

std::mutex& WindowTableMutex();

// The record `window` names, or null when it names no live window (null, stale or made up).
// REQUIRES: WindowTableMutex() held; the record is used only while it stays held.
WindowRecord* WindowRecordLocked(WindowHandle window);
// REQUIRES: WindowTableMutex() held.
inline bool LiveWindowLocked(WindowHandle window) { return WindowRecordLocked(window) != nullptr; }

// A visible window of `queue` that waits to be painted, or null.
// REQUIRES: WindowTableMutex() held.
WindowHandle WindowNeedingPaintLocked(const MessageQueue& queue);

// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> CurrentThreadQueue();

// Queue operations for window.cpp (each takes the queue's own lock; callers may hold the table
// mutex, never the other way round).
void QueuePost(MessageQueue& queue, const WindowMessage& message);
void QueueWake(MessageQueue& queue);  // a window of this queue needs painting
void QueueForgetWindow(MessageQueue& queue, WindowHandle window);
bool QueueIsCurrentThread(const MessageQueue& queue);

}  // namespace platform
