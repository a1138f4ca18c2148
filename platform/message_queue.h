// Message queues: every thread that owns a window (or asks for its messages) has one queue, made
// on first use. Posting never waits; sending to a window of another thread waits until its owner
// has run the procedure (the owner runs sent messages whenever it gets or peeks). A thread's
// message loop is GetMessage / TranslateWindowMessage / DispatchWindowMessage until GetMessage
// answers false on the quit message. Timers fire as message::kTimer on the owner's queue; a timer
// with a callback runs the callback from DispatchWindowMessage instead of the procedure.
//
// Messages are numbers only. The callback of a timer is the one registered with it, looked up by
// window and timer id when the timer fires; a message::kTimer posted by anyone (this process or,
// through the window directory, another) is a plain message for the procedure. Nobody can post
// what only the platform makes (message::OnlyThePlatformMakes): the creation parameter and the
// quit code are never taken from a posted message.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace platform {

struct WindowMessage {
  WindowHandle window = nullptr;  // null: a message for the thread itself
  uint32_t id = 0;
  uintptr_t first = 0;
  intptr_t second = 0;
  bool timer_fired = false;  // set by the platform when one of the window's timers fires
};

// Queues a message for `window`'s owner thread. kNotFound when the window is gone or null;
// kInvalid for a message only the platform makes (create, destroy, quit). Any thread.
Result PostWindowMessage(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second);

// Runs `window`'s procedure on its owner thread and answers its result (0 when the window is
// gone). Called on the owner thread it is a direct call.
intptr_t SendWindowMessage(WindowHandle window, uint32_t id, uintptr_t first, intptr_t second);

// Waits for the calling thread's next message. False when it is the quit message of
// PostQuitMessage (*out then holds it, with no window; its first parameter is the exit code).
bool GetMessage(WindowMessage* out);

// Takes (or, with remove false, only looks at) the next message without waiting. False when
// nothing is queued.
bool PeekMessage(WindowMessage* out, bool remove);

// Keyboard translation; the emulated handset has no keys that need it.
void TranslateWindowMessage(const WindowMessage& message);

// Hands a message to its window's procedure (or, for a timer that fired and has one, to the
// timer's callback) and answers the result. A fired timer killed since it fired does nothing.
intptr_t DispatchWindowMessage(const WindowMessage& message);

// Asks the calling thread's loop to end with `exit_code`.
void PostQuitMessage(int exit_code);

using TimerCallback = void (*)(WindowHandle window, uintptr_t timer_id);

// Starts (or restarts) timer `timer_id` of `window`, firing every `interval_ms`, with `callback`
// (run on the owner thread) or, without one, as message::kTimer to the procedure. kNotFound when
// the window is gone. Owner thread or any other; the timers of a window go with it.
Result SetWindowTimer(WindowHandle window, uintptr_t timer_id, uint32_t interval_ms,
                      TimerCallback callback = nullptr);
void KillWindowTimer(WindowHandle window, uintptr_t timer_id);

}  // namespace platform
