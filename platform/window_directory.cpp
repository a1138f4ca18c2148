/*
 * Publishes this process's top-level windows as entry files and FIFOs in the run folder's windows
 * directory, and lets any process find those entries, write fixed 24-byte records into their FIFOs
 * and name the front window in run/foreground. A single Publisher, allocated once and never
 * deleted, keeps this process's entries under one mutex and starts a detached service thread on
 * the first successful publish. That thread polls a wake pipe plus every entry's FIFO and turns
 * each record into a queued window message or a foreground change. Finders go the other way:
 * ListHandsetWindows reads the folder, ReadLiveEntry tests each entry's lock and parses it, and
 * WriteRecord encodes a record for the chosen FIFO.
 */
#include "platform/window_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/code_page.h"
#include "platform/debug.h"
#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "platform/replace_file.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// One record is 4 bytes kind, 4 bytes message number, 8 bytes first and 8 bytes second, matching
// the offsets WriteRecord and ReadRecords use.
constexpr size_t kRecordBytes = 24;
// ReadRecords still consumes a record of any other kind but does nothing with it.
constexpr uint32_t kRecordPost = 1;
constexpr uint32_t kRecordBringForward = 2;

std::string WindowsDir() { return RunDir() + "/windows"; }

// Writes the low `bytes` bytes of v, least significant first: v = 0x0102 with bytes 4 gives 02 01
// 00 00.
void PutLe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Walks from the last byte down, shifting left each time, so 02 01 00 00 reads back as 0x0102.
uint64_t GetLe(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  // A title that fails conversion becomes an empty string rather than an error.
  if (!Ok(Utf16ToUtf8(text, &out))) out.clear();
  return out;
}

std::string ForegroundPath() { return RunDir() + "/foreground"; }

// What run/foreground holds while the window is the front one.
std::string ForegroundRecord(int pid, std::string_view class_name, const std::u16string& title) {
  // The trailing newline is part of the text, and Withdraw compares the whole file to it, so both
  // sides must build it with this function.
  return std::to_string(pid) + ' ' + std::string(class_name) + ' ' + ToUtf8(title) + '\n';
}

// Removes run/foreground if `names_ours` says its record names a window of this process, so no
// record of a withdrawn window is left behind. The file is removed only if it is still the one
// that was read: a record another process has put in place meanwhile stays.
template <typename Names>
void ClearForegroundIf(Names names_ours) {
  std::string path = ForegroundPath();
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat read_stat {};
  if (!fd.valid() || fstat(fd.get(), &read_stat) != 0) return;
  std::string text;
  char buffer[512];
  ssize_t n;
  // The loop stops after the chunk that brings the text to 4096 bytes or more, so a huge file is
  // judged on a prefix.
  while (text.size() < 4096 && (n = read(fd.get(), buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
  }
  if (!names_ours(text)) return;
  struct stat now {};
  // Inode and device of the path now are compared with those of the descriptor that was read, so
  // the file is unlinked only if no other file has taken that path since the read.
  if (stat(path.c_str(), &now) == 0 && now.st_ino == read_stat.st_ino &&
      now.st_dev == read_stat.st_dev) {
    unlink(path.c_str());
  }
}

// One published window of this process.
struct Entry {
  WindowHandle window = nullptr;
  std::string entry_path;
  std::string fifo_path;
  std::string foreground_record;  // run/foreground's text while this window is in front
  UniqueFd lock_fd;               // holds the lock that says the owner lives
  UniqueFd fifo_fd;               // read by the service thread
};

// The service thread and the entries it serves. Never destroyed.
class Publisher {
 public:
  // Returns 0 on every failure, and ids start at 1, so 0 never names an entry. The mutex is held
  // from allocating the id to storing the entry.
  uint64_t Publish(WindowHandle window, const std::string& class_name,
                   const std::u16string& title) {
    if (HandsetRoot().empty() || !EnsureRunDir()) return 0;
    std::string dir = WindowsDir();
    // EEXIST is accepted because other processes of the handset create the same folder.
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return 0;
    std::lock_guard lock(mutex_);
    uint64_t id = ++next_id_;
    // Pid plus a per-process counter: pid 812 and id 3 give 812-3.entry and 812-3.fifo, so
    // processes running at once never pick the same name.
    std::string base = dir + "/" + std::to_string(getpid()) + "-" + std::to_string(id);
    auto entry = std::make_unique<Entry>();
    entry->window = window;
    entry->entry_path = base + ".entry";
    entry->fifo_path = base + ".fifo";
    entry->foreground_record = ForegroundRecord(getpid(), class_name, title);
    // mkfifo fails on an existing path, so a FIFO left at this name is removed first.
    unlink(entry->fifo_path.c_str());
    if (mkfifo(entry->fifo_path.c_str(), 0600) != 0) return 0;
    // O_RDWR: the FIFO never reports an end while no writer has it open.
    entry->fifo_fd.Reset(open(entry->fifo_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    // The entry is written under a temporary name and locked before it is renamed into place,
    // so a finder never sees an unlocked entry of a live window.
    std::string temp = base + ".tmp";
    entry->lock_fd.Reset(open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!entry->fifo_fd.valid() || !entry->lock_fd.valid() ||
        flock(entry->lock_fd.get(), LOCK_EX) != 0) {
      unlink(entry->fifo_path.c_str());
      unlink(temp.c_str());
      return 0;
    }
    std::string text = "class=" + class_name + "\ntitle=" + ToUtf8(title) +
                       "\npid=" + std::to_string(getpid()) + "\n";
    // A short write counts as failure, so a partial entry is never renamed into place.
    bool written =
        write(entry->lock_fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!written || rename(temp.c_str(), entry->entry_path.c_str()) != 0) {
      unlink(entry->fifo_path.c_str());
      unlink(temp.c_str());
      return 0;
    }
    // From here the exclusive lock lives as long as the Entry does.
    entries_[id] = std::move(entry);
    StartServiceLocked();
    // An already running service thread rebuilds its poll set on the wake, picking up the new
    // FIFO.
    Wake();
    return id;
  }

  // Unknown ids, including 0 from a failed Publish, do nothing.
  void Withdraw(uint64_t id) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    unlink(found->second->entry_path.c_str());
    unlink(found->second->fifo_path.c_str());
    const std::string& record = found->second->foreground_record;
    ClearForegroundIf([&record](const std::string& text) { return text == record; });
    // The descriptors stay open until the service thread has let go of them.
    retired_.push_back(std::move(found->second));
    entries_.erase(found);
    // The service thread clears retired_ under the mutex at the start of its next pass, which
    // closes the FIFO and releases the entry lock.
    Wake();
  }

  // Unlinks the files but keeps the map and descriptors, so the locks stay held until the process
  // ends. The foreground record goes if it starts with this pid and a space: pid 812 matches "812
  // Cls t" but not "8123 Cls t".
  void WithdrawAll() {
    std::lock_guard lock(mutex_);
    for (auto& [id, entry] : entries_) {
      unlink(entry->entry_path.c_str());
      unlink(entry->fifo_path.c_str());
    }
    const std::string pid = std::to_string(getpid()) + ' ';
    ClearForegroundIf([&pid](const std::string& text) { return text.starts_with(pid); });
  }

 private:
  // If pipe2 fails, started_ stays false so a later Publish tries again, and Wake does nothing
  // without a write end.
  void StartServiceLocked() {
    if (started_) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wake_read_.Reset(fds[0]);
    wake_write_.Reset(fds[1]);
    started_ = true;
    // The detached thread keeps `this`, which stays valid because the Publisher is never deleted.
    std::thread([this] { Serve(); }).detach();
  }

  void Wake() {
    if (!wake_write_.valid()) return;
    char byte = 1;
    // The pipe is non-blocking: when it is full the write fails, but the unread bytes already wake
    // poll.
    ssize_t ignored = write(wake_write_.get(), &byte, 1);
    (void)ignored;
  }

  // Each pass copies descriptors and windows under the mutex and polls without it, so Publish and
  // Withdraw never wait on a blocked poll. Index 0 is the wake pipe, and windows[i] belongs to
  // fds[i] for every other index.
  void Serve() {
    for (;;) {
      std::vector<pollfd> fds;
      std::vector<WindowHandle> windows;
      {
        std::lock_guard lock(mutex_);
        retired_.clear();
        fds.push_back(pollfd{wake_read_.get(), POLLIN, 0});
        windows.push_back(nullptr);
        for (auto& [id, entry] : entries_) {
          fds.push_back(pollfd{entry->fifo_fd.get(), POLLIN, 0});
          windows.push_back(entry->window);
        }
      }
      // Any poll error but EINTR ends the thread; after EINTR the loop builds a new snapshot.
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if ((fds[0].revents & POLLIN) != 0) {
        char drain[64];
        // Reads until the non-blocking pipe is empty, so several wakes fold into one pass.
        while (read(fds[0].fd, drain, sizeof drain) > 0) {
        }
        continue;  // the set may have changed; descriptors below may be retired
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) != 0) ReadRecords(fds[i].fd, windows[i]);
      }
    }
  }

  // Reads whole records until the non-blocking FIFO is empty. The four fields are passed on as
  // numbers and never dereferenced.
  static void ReadRecords(int fd, WindowHandle window) {
    uint8_t record[kRecordBytes];
    while (read(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
      auto kind = static_cast<uint32_t>(GetLe(record, 4));
      auto id = static_cast<uint32_t>(GetLe(record + 4, 4));
      auto first = static_cast<uintptr_t>(GetLe(record + 8, 8));
      auto second = static_cast<intptr_t>(GetLe(record + 16, 8));
      if (kind == kRecordPost) {
        // A refused message is only logged; the loop goes on with the next record.
        if (PostWindowMessage(window, id, first, second) == Result::kInvalid) {
          DebugPrint("window directory: message %u refused, only the platform makes it", id);
        }
      } else if (kind == kRecordBringForward) {
        // The record's id and parameters are ignored; the owner gets kActivate with first
        // parameter 1.
        SetForegroundWindow(window);
        PostWindowMessage(window, message::kActivate, 1, 0);
      }
    }
  }

  // Guards next_id_, entries_, retired_, started_ and the wake pipe; the service thread takes it
  // only to build its snapshot.
  std::mutex mutex_;
  uint64_t next_id_ = 0;
  // Ordered by id, so the poll set lists windows in the order they were published.
  std::map<uint64_t, std::unique_ptr<Entry>> entries_;
  // Withdrawn entries wait here so their FIFO descriptor is not closed, and its number reused,
  // while a poll may still hold it.
  std::vector<std::unique_ptr<Entry>> retired_;
  bool started_ = false;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
};

Publisher& ThePublisher() {
  // Allocated on first call and never deleted, so the detached thread's pointer stays valid while
  // statics are destroyed at exit.
  static Publisher* publisher = new Publisher;
  return *publisher;
}

// Unknown lines are ignored and a later line overwrites an earlier one. A title that is not valid
// UTF-8 rejects the entry; a missing title is allowed. pid=abc parses as 0, leaving has_pid false.
bool ParseEntry(const std::string& text, DirectoryWindow* window) {
  std::istringstream lines(text);
  std::string line;
  bool has_class = false, has_pid = false;
  while (std::getline(lines, line)) {
    if (line.rfind("class=", 0) == 0) {
      window->class_name = line.substr(6);
      has_class = true;
    } else if (line.rfind("title=", 0) == 0) {
      if (!Ok(Utf8ToUtf16(line.substr(6), &window->title))) return false;
    } else if (line.rfind("pid=", 0) == 0) {
      window->pid = std::atoi(line.c_str() + 4);
      has_pid = window->pid > 0;
    }
  }
  return has_class && has_pid;
}

// Reads one entry if its owner lives; removes it if not.
bool ReadLiveEntry(const std::string& entry_path, DirectoryWindow* window) {
  UniqueFd fd(open(entry_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  // The shared lock succeeds only when no process holds the exclusive one, so the owner is gone
  // and both files are removed. While the owner lives, LOCK_NB makes this fail at once instead of
  // waiting.
  if (flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
    // Drops the six characters of ".entry": dir/812-3.entry becomes dir/812-3.fifo.
    std::string fifo = entry_path.substr(0, entry_path.size() - 6) + ".fifo";
    unlink(entry_path.c_str());
    unlink(fifo.c_str());
    return false;
  }
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd.get(), buffer, sizeof buffer)) > 0) text.append(buffer, n);
  if (!ParseEntry(text, window)) return false;
  window->fifo_path = entry_path.substr(0, entry_path.size() - 6) + ".fifo";
  return true;
}

Result WriteRecord(const DirectoryWindow& window, uint32_t kind, uint32_t id, uint64_t first,
                   int64_t second) {
  UniqueFd fd(open(window.fifo_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  // A non-blocking write-only open fails with ENXIO when nobody has the FIFO open for reading and
  // ENOENT when it was removed; both mean the owner is gone.
  if (!fd.valid()) return errno == ENXIO || errno == ENOENT ? Result::kNotFound : Result::kIoError;
  uint8_t record[kRecordBytes];
  PutLe(record, kind, 4);
  PutLe(record + 4, id, 4);
  PutLe(record + 8, first, 8);
  PutLe(record + 16, static_cast<uint64_t>(second), 8);
  // Records are smaller than PIPE_BUF, so each arrives whole or not at all.
  if (write(fd.get(), record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
    return Result::kIoError;
  }
  return Result::kOk;
}

}  // namespace

std::vector<DirectoryWindow> ListHandsetWindows(std::string_view class_name,
                                                const std::u16string* title) {
  std::vector<DirectoryWindow> windows;
  if (HandsetRoot().empty()) return windows;
  std::string dir = WindowsDir();
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return windows;
  // "<pid>-<n>.entry", ordered by pid and then n.
  std::vector<std::tuple<long, long, std::string>> names;
  while (dirent* e = readdir(listing)) {
    std::string name = e->d_name;
    // size > 6 rejects a name that is just ".entry".
    if (name.size() <= 6 || !name.ends_with(".entry")) continue;
    long pid = 0, n = 0;
    // Names that don't start with two numbers sort as 0, 0, ahead of all others.
    if (std::sscanf(name.c_str(), "%ld-%ld", &pid, &n) != 2) pid = n = 0;
    names.emplace_back(pid, n, name);
  }
  closedir(listing);
  // Tuples compare pid, then n, then name, and numbers compare as numbers: 99-2 comes before
  // 100-1.
  std::sort(names.begin(), names.end());
  for (const auto& [pid, n, name] : names) {
    DirectoryWindow window;
    // Stale entries met here are also removed, so listing cleans the folder as it goes.
    if (!ReadLiveEntry(dir + "/" + name, &window)) continue;
    if (window.class_name != class_name) continue;
    if (title != nullptr && window.title != *title) continue;
    windows.push_back(std::move(window));
  }
  return windows;
}

Result FindHandsetWindow(std::string_view class_name, const std::u16string* title,
                         DirectoryWindow* found, int pid) {
  for (DirectoryWindow& window : ListHandsetWindows(class_name, title)) {
    // Takes the first listed match, so with pid 0 the lowest pid wins; `found` is untouched on
    // kNotFound.
    if (pid != 0 && window.pid != pid) continue;
    *found = std::move(window);
    return Result::kOk;
  }
  return Result::kNotFound;
}

Result PostToHandsetWindow(const DirectoryWindow& window, uint32_t id, uint64_t first,
                           int64_t second) {
  // This check comes first, so such a message gives kInvalid even for a default DirectoryWindow.
  if (message::OnlyThePlatformMakes(id)) return Result::kInvalid;
  if (window.fifo_path.empty()) return Result::kNotFound;
  return WriteRecord(window, kRecordPost, id, first, second);
}

Result BringHandsetWindowForward(const DirectoryWindow& window) {
  // The record is written before the owner is told and stays even when the FIFO write fails; if
  // the run folder can't be made, only the record is skipped.
  if (EnsureRunDir()) {
    ReplaceFileText(ForegroundPath(),
                    ForegroundRecord(window.pid, window.class_name, window.title));
  }
  return WriteRecord(window, kRecordBringForward, 0, 0, 0);
}

// Reads the leading integer only: "812 Cls title" gives 812, and a missing file or non-numeric
// start gives 0.
int ForegroundOwnerPid() {
  std::ifstream in(ForegroundPath());
  int pid = 0;
  if (!(in >> pid)) return 0;
  return pid;
}

uint64_t PublishWindow(WindowHandle window, const std::string& class_name,
                       const std::u16string& title) {
  uint64_t id = ThePublisher().Publish(window, class_name, title);
  // Without a handset root, 0 is the expected result and is not logged.
  if (id == 0 && !HandsetRoot().empty()) {
    DebugPrint("window directory: %s cannot be entered", class_name.c_str());
  }
  return id;
}

void WithdrawWindow(uint64_t entry) { ThePublisher().Withdraw(entry); }

void WithdrawAllWindows() { ThePublisher().WithdrawAll(); }

}  // namespace platform
