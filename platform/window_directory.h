// The handset's window directory: how processes of one handset find each other's top-level
// windows by class and title, post messages to them and bring them to the front.
//
// Every top-level window has an entry in HANDSET_ROOT/run/windows/: "<pid>-<n>.entry" (its class,
// title and owner pid, as text) and "<pid>-<n>.fifo", a FIFO the owner reads on a service thread
// of its own. The owner holds an exclusive lock on the entry file for as long as it lives, so an
// entry whose lock can be taken belongs to a process that is gone (also after SIGKILL): it is
// ignored and removed by whoever finds it. Posting and bringing forward write one record to the
// FIFO without waiting; the owner's service thread turns it into a queued message, so neither
// waits for the owner's GUI thread, which may be busy for seconds.
//
// Records are 24 bytes, little-endian: kind (32 bits: 1 post, 2 bring forward), message number
// (32 bits), first parameter (64 bits), second parameter (64 bits, two's complement). They carry
// numbers only: the owner queues them as plain messages and never calls or dereferences anything
// that came in one.
//
// Any thread of any process of the handset may call these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/window.h"

namespace platform {

// A window of some process of this handset, as its directory entry describes it.
struct DirectoryWindow {
  int pid = 0;
  std::string class_name;
  std::u16string title;
  std::string fifo_path;
};

// The live top-level windows with that class (and title, unless `title` is null) among all
// processes of the handset, this one included, by pid and then in the order each process entered
// them.
std::vector<DirectoryWindow> ListHandsetWindows(std::string_view class_name,
                                                const std::u16string* title);

// Finds a live top-level window with that class (and title, unless `title` is null) and, unless
// `pid` is 0, of that process. With several, the first ListHandsetWindows names. kNotFound when
// there is none.
Result FindHandsetWindow(std::string_view class_name, const std::u16string* title,
                         DirectoryWindow* found, int pid = 0);

// Queues a message for the window. kNotFound when its owner is gone (or `window` names none),
// kInvalid for a message only the platform makes for a window's own thread (create, destroy,
// quit: message::OnlyThePlatformMakes), kIoError when its FIFO is full (the owner has stopped
// reading). The owner refuses those messages too, whoever writes to its FIFO.
Result PostToHandsetWindow(const DirectoryWindow& window, uint32_t id, uint64_t first,
                           int64_t second);

// Brings the window to the front: the handset's record of the front window
// (HANDSET_ROOT/run/foreground: "<pid> <class> <title>", UTF-8) names it at once, and its owner
// makes it the foreground window and gets message::kActivate with first parameter 1. The owner
// removes the record when it withdraws the window the record names (or all of its windows).
Result BringHandsetWindowForward(const DirectoryWindow& window);

// The pid named by run/foreground, 0 when none.
int ForegroundOwnerPid();

// For window.cpp: enters a new top-level window (0 when the handset has no run/ folder) and
// removes it again.
uint64_t PublishWindow(WindowHandle window, const std::string& class_name,
                       const std::u16string& title);
void WithdrawWindow(uint64_t entry);

// Removes every entry of this process; for the moment before the process ends.
void WithdrawAllWindows();

}  // namespace platform
