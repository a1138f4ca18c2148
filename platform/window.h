// Windows of a handset process: window classes with their procedure, top-level windows with a
// class and a title, and the message that the procedure receives. A window belongs to the thread
// that created it: its procedure runs on that thread only, from DispatchWindowMessage (queued
// messages) or SendWindowMessage. Any thread may post to any window. Hidden windows (style
// without kStyleVisible) work the same way, so a library can make one on the thread that loads
// it and receive messages posted from its other threads. Top-level windows are also entered in
// the handset's window directory (window_directory.h) so that other processes find them.
// Message queues, timers and the message loop are in message_queue.h.
//
// A handle is a number, not an address: once its window is destroyed (and its record freed) the
// handle names nothing, whatever thread still holds it, and every call given it does nothing or
// answers "not found". The same holds for null and for any made-up number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

// Opaque so that a C header can name it.
struct HandsetWindow;

namespace platform {

using WindowHandle = HandsetWindow*;

// Message numbers the handset gives a meaning to. Programs define their own above kFirstUser.
namespace message {
inline constexpr uint32_t kCreate = 1;  // second parameter: the creation parameter
inline constexpr uint32_t kDestroy = 2;
inline constexpr uint32_t kActivate = 6;  // first parameter: 0 inactive, 1 active
inline constexpr uint32_t kPaint = 15;
inline constexpr uint32_t kClose = 16;
inline constexpr uint32_t kQuit = 18;      // first parameter: the exit code
inline constexpr uint32_t kCommand = 273;  // low 16 bits of the first parameter: command id
inline constexpr uint32_t kTimer = 275;    // first parameter: timer id; second: 0
inline constexpr uint32_t kFirstUser = 0x400;

// Creation, destruction and the end of a loop are made by the platform for a window's own thread
// only (CreateHandsetWindow, DestroyHandsetWindow, PostQuitMessage): nobody can post them, in this
// process or from another, so their parameters (the creation parameter, the exit code) are only
// ever the platform's own.
constexpr bool OnlyThePlatformMakes(uint32_t id) {
  return id == kCreate || id == kDestroy || id == kQuit;
}
}  // namespace message

// Style bits of a window.
inline constexpr uint32_t kStyleVisible = 0x10000000;

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t first,
                                     intptr_t second);

struct WindowClassSpec {
  std::string name;
  WindowProcedure procedure = nullptr;
  bool white_background = true;  // false: the background is left as it is
};

// kExists when a class of that name is registered already in this process.
Result RegisterWindowClass(const WindowClassSpec& spec);

// Forgets the class, so that it can be registered again, with a new procedure (a library does
// this when it is unloaded; the next load registers its new code). Windows of the class that still
// live keep their procedure until they are destroyed. kNotFound when no such class is registered.
Result UnregisterWindowClass(std::string_view name);

struct WindowSpec {
  std::string_view class_name;
  std::u16string_view title;
  uint32_t style = 0;
  bool default_rect = true;  // true: the work area (display.h); false: `rect`
  WindowRect rect;
  void* create_parameter = nullptr;  // second parameter of message::kCreate
};

// Creates a window owned by the calling thread and sends it message::kCreate before returning;
// the window can be found (also by other processes) while that message runs. A procedure that
// answers -1 to it fails the creation. Null when the class is unknown or creation failed.
WindowHandle CreateHandsetWindow(const WindowSpec& spec);

// A library's hidden window: registers the class `class_name` (background left as it is) and
// makes a 1 x 1 window of it that is never shown. *class_registered tells whether this call
// registered the class, so that the caller unregisters it when it goes. Null when the window could
// not be made.
WindowHandle CreateHiddenWindow(std::string_view class_name, WindowProcedure procedure,
                                bool* class_registered);

// Sends message::kDestroy, removes the window with its queued messages, timers and directory entry,
// and frees it. Owner thread only; a second call (also from the procedure's kDestroy handling)
// does nothing.
void DestroyHandsetWindow(WindowHandle window);

// Whether `window` names a live window of this process. Any thread.
bool IsLiveWindow(WindowHandle window);

// The window of this process with that class (and title, unless `title` is null). Any thread.
WindowHandle FindLocalWindow(std::string_view class_name, const std::u16string* title = nullptr);

// What the default procedure does: message::kClose destroys the window; everything else
// answers 0.
intptr_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uintptr_t first,
                                intptr_t second);

// Geometry and visibility. Any thread; MoveHandsetWindow with `repaint` and ShowHandsetWindow
// mark the window for painting (its owner gets message::kPaint once its queue is empty).
WindowRect WindowRectOf(WindowHandle window);
void MoveHandsetWindow(WindowHandle window, const WindowRect& rect, bool repaint);
void ShowHandsetWindow(WindowHandle window, bool show);
bool IsWindowVisible(WindowHandle window);
// Paints at once if the window is marked for painting (owner thread only).
void UpdateHandsetWindow(WindowHandle window);
void InvalidateHandsetWindow(WindowHandle window);

// The window the user sees in front of the others, in this process's view.
WindowHandle ForegroundWindow();
void SetForegroundWindow(WindowHandle window);

std::string ClassNameOf(WindowHandle window);
std::u16string TitleOf(WindowHandle window);

}  // namespace platform
