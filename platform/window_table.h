// The process's table of live windows and what a window is made of. Platform-internal: window.cpp,
// message_queue.cpp and the drawing code share it. A window's fields other than the atomics are
// guarded by WindowTableMutex(); a handle is only dereferenced after LiveWindowLocked says yes.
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

}  // namespace platform

struct HandsetWindow {
  std::string class_name;
  platform::WindowProcedure procedure = nullptr;
  bool white_background = true;
  std::u16string title;
  uint32_t style = 0;
  platform::WindowRect rect;
  bool visible = false;
  std::shared_ptr<platform::MessageQueue> queue;  // the owner thread's
  std::atomic<bool> needs_paint{false};
  uint64_t directory_entry = 0;  // 0: not entered in the handset's window directory
};

namespace platform {

std::mutex& WindowTableMutex();
// REQUIRES: WindowTableMutex() held.
bool LiveWindowLocked(WindowHandle window);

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
