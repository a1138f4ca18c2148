/*
 * Serves a simulated modem on a pseudo-terminal. Open creates the terminal, an inotify watch on
 * its device, the live settings file and the log, and makes the port link last. Serve polls a stop
 * descriptor, the watch and the terminal; open and close events keep a count of far-side holders,
 * and terminal bytes are split into lines at carriage returns. HandleLine rereads the live file,
 * gets an answer from AnswerModemCommand and sends it with the configured delays, pieces or
 * hang-up, recording each step under the mutex that Events and WaitForEvent also take.
 */
#include "handset/modem/pty_modem.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "handset/modem/modem_reply.h"
#include "platform/handset_root.h"
#include "platform/serial_port.h"

namespace handset {
namespace {

// Longest command line kept; a longer one is dropped.
constexpr size_t kMaxLine = 1024;

// The file name is the link path's last component; with no slash, npos + 1 wraps to 0 and the
// whole path is used, and an unknown port gives an empty name.
std::string PortFileName(std::string_view port_name) {
  std::string link;
  if (!platform::Ok(platform::SerialPortLinkPath(port_name, &link))) return {};
  return link.substr(link.rfind('/') + 1);
}

std::string ModemDir() { return platform::RunDir() + "/modem"; }

// Makes bytes printable for the log: CR, LF and backslash become two-character escapes and other
// control or non-ASCII bytes become \xHH, so byte 0x07 is written as \x07.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

std::string LinkTarget(const std::string& link) {
  char target[4096];
  // readlink adds no terminator, so the returned length bounds the string; a failure or an empty
  // target gives an empty string.
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The files in the folder of `link` whose names equal its name without regard to ASCII case.
std::vector<std::string> LinksIgnoringCase(const std::string& link) {
  std::vector<std::string> found;
  size_t slash = link.rfind('/');
  std::string dir = link.substr(0, slash);
  std::string_view wanted = std::string_view(link).substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return found;
  while (dirent* entry = readdir(d)) {
    std::string_view name = entry->d_name;
    bool same = name.size() == wanted.size();
    for (size_t i = 0; same && i < name.size(); ++i) {
      same = std::tolower(static_cast<unsigned char>(name[i])) ==
             std::tolower(static_cast<unsigned char>(wanted[i]));
    }
    if (same) found.push_back(dir + "/" + entry->d_name);
  }
  closedir(d);
  return found;
}

}  // namespace

std::string ModemSettingsFile(std::string_view port_name) {
  return ModemDir() + "/" + PortFileName(port_name) + ".ini";
}

std::string ModemLogFile(std::string_view port_name) {
  return ModemDir() + "/" + PortFileName(port_name) + ".log";
}

PtyModem::~PtyModem() { Close(); }

bool PtyModem::Open(std::string_view port_name, const ModemSettings& settings, std::string* error) {
  Close();
  if (!platform::Ok(platform::SerialPortLinkPath(port_name, &link_))) {
    *error = "\"" + std::string(port_name) + "\" is not a port name";
    return false;
  }
  if (!platform::EnsureRunDir() ||
      (mkdir((platform::RunDir() + "/ports").c_str(), 0755) != 0 && errno != EEXIST) ||
      (mkdir(ModemDir().c_str(), 0755) != 0 && errno != EEXIST)) {
    *error = platform::RunDir() + ": cannot create the ports and modem folders";
    return false;
  }
  // Port names ignore case: a link of any case stands for this port.
  for (const std::string& old : LinksIgnoringCase(link_)) {
    struct stat st;
    // stat follows the link and succeeds only when it leads to an existing file, which is taken as
    // a live modem holding the port.
    if (stat(old.c_str(), &st) == 0) {
      *error = old + ": the port is already served by " + LinkTarget(old);
      link_.clear();
      return false;
    }
  }
  // Every link was checked before any is removed, so a refusal deletes nothing; those left here
  // are dangling and go so the new link can take the name.
  for (const std::string& old : LinksIgnoringCase(link_)) unlink(old.c_str());

  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    Close();
    return false;
  }
  device_ = ptsname(master_);
  // Every open and close of the far side, by any process, in order.
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0 || inotify_add_watch(watch_, device_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    *error = device_ + ": cannot watch the terminal: " + std::strerror(errno);
    Close();
    return false;
  }
  // No one holds the far side yet, so Serve ignores terminal input until an open is seen.
  openers_ = 0;
  // Raw until the handset configures the port itself: a command's carriage return stays one.
  termios t;
  if (tcgetattr(master_, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
  }
  settings_ = settings;
  settings_file_ = ModemSettingsFile(port_name);
  log_file_ = ModemLogFile(port_name);
  // The live settings file exists before the link does, so whoever finds the port can also find
  // its settings.
  if (!SaveModemSettings(settings_file_, settings_, error)) {
    Close();
    return false;
  }
  log_.open(log_file_, std::ios::trunc);
  // The link is made last, so a failure earlier never leaves a link to a half-made modem.
  if (symlink(device_.c_str(), link_.c_str()) != 0) {
    *error = link_ + ": cannot link the port to " + device_ + " (" + std::strerror(errno) + ")";
    link_.clear();  // not ours: Close must leave it
    Close();
    return false;
  }
  return true;
}

void PtyModem::Record(std::string event) {
  std::lock_guard lock(mutex_);
  // endl flushes each line, so the file on disk stays current while the modem runs.
  if (log_.is_open()) log_ << event << std::endl;
  events_.push_back(std::move(event));
  changed_.notify_all();
}

std::vector<std::string> PtyModem::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

size_t PtyModem::CountEvents(std::string_view event) const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const std::string& e : events_) {
    // Counts exact matches and events continuing with a blank: "command" counts "command AT" but
    // not "commands".
    if (e == event || (e.size() > event.size() && e.starts_with(event) && e[event.size()] == ' ')) {
      ++count;
    }
  }
  return count;
}

bool PtyModem::WaitForEvent(std::string_view event, size_t count, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // CountEvents takes the mutex itself, so it runs before the lock is held; every Record wakes
    // the wait, and after the deadline the count is checked once more.
    if (CountEvents(event) >= count) return true;
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      lock.unlock();
      return CountEvents(event) >= count;
    }
  }
}

bool PtyModem::Pause(int stop_fd, uint32_t ms) {
  if (ms == 0) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd p = {stop_fd, POLLIN, 0};
    // The time left is recomputed each round, so an EINTR resumes without stretching the pause; a
    // readable stop descriptor or any other poll error ends it as a stop.
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return false;
    if (n < 0 && errno != EINTR) return false;
  }
}

void PtyModem::Send(std::string_view bytes) {
  size_t done = 0;
  // The master is non-blocking, so EAGAIN waits up to 10 ms for room; after 200 attempts whatever
  // is left is not sent.
  for (int attempts = 0; done < bytes.size() && attempts < 200; ++attempts) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p = {master_, POLLOUT, 0};
      poll(&p, 1, 10);
    } else if (n < 0 && errno != EINTR) {
      return;  // the far side is gone: the answer is lost, as on a real line
    }
  }
}

void PtyModem::HandleLine(std::string_view line, int stop_fd) {
  Record("command " + Escaped(line));
  std::string problem;
  ModemSettings latest = settings_;
  // The live file is reread before every answer; a bad file keeps the last good settings and is
  // recorded, a missing one keeps them silently.
  if (LoadModemSettings(settings_file_, "modem", &latest, &problem)) {
    settings_ = latest;
  } else {
    Record("settings " + problem);
  }
  std::time_t seconds = std::time(nullptr);
  std::tm now{};
  localtime_r(&seconds, &now);
  ModemAnswer answer = AnswerModemCommand(RecogniseModemCommand(line), settings_, now, answered_++);
  if (answer.value.empty() && answer.ok.empty()) return;
  if (!Pause(stop_fd, settings_.delay_ms)) return;
  if (settings_.hang_up_after_bytes > 0) {
    // Value and OK are cut as one: with hang_up_after_bytes = 10 the 31-byte dial answer sends
    // only its first 10 bytes, and no late_ok_ms pause applies.
    std::string part = (answer.value + answer.ok).substr(0, settings_.hang_up_after_bytes);
    if (!SendInPieces(part, stop_fd)) return;
    Record("answer " + Escaped(part));
    HangUp();
    return;
  }
  // Each part is recorded only after it was sent, so a stop midway leaves it out of the events.
  if (!SendInPieces(answer.value, stop_fd)) return;
  Record("answer " + Escaped(answer.value));
  if (answer.ok.empty()) return;
  // The OK goes late_ok_ms after the value, as its own write and its own answer event.
  if (!Pause(stop_fd, settings_.late_ok_ms)) return;
  if (!SendInPieces(answer.ok, stop_fd)) return;
  Record("answer " + Escaped(answer.ok));
}

bool PtyModem::SendInPieces(std::string_view bytes, int stop_fd) {
  // Zero means one piece; the 31-byte dial answer in pieces of 4 makes 8 pieces with 7 pauses,
  // about 700 ms at 100 ms each, since none comes before the first.
  const size_t piece = settings_.piece_bytes > 0 ? settings_.piece_bytes : bytes.size();
  for (size_t at = 0; at < bytes.size(); at += piece) {
    if (at > 0 && !Pause(stop_fd, settings_.piece_pause_ms)) return false;
    Send(bytes.substr(at, piece));
  }
  return true;
}

void PtyModem::HangUp() {
  // The terminal goes with the modem's side of it: the port's device disappears, and a reader
  // of the far side finds the line hung up.
  if (watch_ >= 0) close(watch_);
  watch_ = -1;
  // With master_ at -1, ReadCommands stops handling further lines and Serve returns.
  if (master_ >= 0) close(master_);
  master_ = -1;
  Record("hung up");
}

bool PtyModem::ReadCommands(int stop_fd) {
  char buffer[512];
  ssize_t n = read(master_, buffer, sizeof buffer);
  // Zero or an error, EAGAIN on the non-blocking master included, counts as nothing read.
  if (n <= 0) return false;
  pending_.append(buffer, static_cast<size_t>(n));
  size_t end;
  while (master_ >= 0 && (end = pending_.find('\r')) != std::string::npos) {
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    // Leading line feeds are dropped, since the LF of a command ended by CR LF starts the next
    // line: "\nAT" is handled as "AT", and a line of only LFs is skipped.
    size_t start = line.find_first_not_of('\n');
    if (start == std::string::npos) continue;
    HandleLine(std::string_view(line).substr(start), stop_fd);
  }
  if (pending_.size() > kMaxLine) pending_.clear();
  return true;
}

void PtyModem::Serve(int stop_fd) {
  if (master_ < 0) return;
  for (;;) {
    // The terminal is watched only while someone holds the port: without one it reports a
    // hang-up for ever.
    pollfd fds[3] = {
        {stop_fd, POLLIN, 0}, {watch_, POLLIN, 0}, {openers_ > 0 ? master_ : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if (fds[1].revents & POLLIN) {
      alignas(inotify_event) char events[4096];
      ssize_t n = read(watch_, events, sizeof events);
      // Each inotify record is a fixed header followed by len bytes of name, so the next starts
      // sizeof(inotify_event) + len further on.
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & IN_OPEN) {
          ++openers_;
          Record("opened");
        }
        if (e->mask & IN_CLOSE) {
          if (openers_ > 0) --openers_;
          if (openers_ == 0) {
            // Commands sent before the close are still answered (into the void), in order.
            for (int i = 0; i < 64 && ReadCommands(stop_fd); ++i) {
            }
            // A partial line left by the last holder is dropped so it cannot join the next
            // holder's first command.
            pending_.clear();
          }
          Record("closed");
        }
      }
    }
    if (fds[2].revents & POLLIN) ReadCommands(stop_fd);
    if (master_ < 0) return;  // hung up
  }
}

bool PtyModem::StartThread(std::string* error) {
  if (thread_.joinable()) return true;
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // The thread serves with the pipe's read end as its stop descriptor; Stop writes to the other
  // end.
  thread_ = std::thread([this] { Serve(stop_pipe_[0]); });
  return true;
}

void PtyModem::Stop() {
  if (thread_.joinable()) {
    char byte = 1;
    // One byte makes the read end readable, which ends both a Pause and Serve's poll; the write is
    // retried only on EINTR.
    while (write(stop_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int& fd : stop_pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void PtyModem::Close() {
  // Stopping first joins the serving thread, so nothing else uses the descriptors closed below.
  Stop();
  // The link is removed only while it still leads to this modem's device, so a link another modem
  // has since made stays.
  if (!link_.empty() && LinkTarget(link_) == device_) unlink(link_.c_str());
  link_.clear();
  if (!settings_file_.empty()) unlink(settings_file_.c_str());
  settings_file_.clear();
  if (watch_ >= 0) close(watch_);
  watch_ = -1;
  if (master_ >= 0) close(master_);
  master_ = -1;
  device_.clear();
  std::lock_guard lock(mutex_);
  if (log_.is_open()) log_.close();
}

}  // namespace handset
