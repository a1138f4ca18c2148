/*
 * Reads the [network] section of network.ini and keeps this process's connection requests. A
 * background thread delivers each connection's status: a scripted outcome after a delay, or
 * numbers other processes drop into a ".send" file. Each connection is mirrored as a small state
 * file under RunDir()/net, named "<pid>.<handle>". ListConnections reads those files to see every
 * process's connections, and SendConnectionStatus hands a status to a live owner through them.
 * Link counters come from the interface's statistics files under /sys/class/net.
 */
#include "platform/connection_manager.h"

#include <dirent.h>
#include <ini.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/errno_result.h"
#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "platform/replace_file.h"
#include "platform/text_trim.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Accepts decimal, or hex after "0x"/"0X", with blanks trimmed, and the whole text must parse. "
// 0x1F " gives 31. "12ab", an empty text, a bare "0x" and values too large for uint32_t all answer
// false.
bool ParseNumber(std::string_view text, uint32_t* value) {
  text = TrimBlanks(text);
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Empty parts are dropped, so "a, ,b," gives {"a", "b"}.
std::vector<std::string_view> SplitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view part = TrimBlanks(text.substr(0, comma));
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return parts;
}

struct ParseState {
  NetworkSettings* settings;
  std::string error;
};

// The handler ini_parse_string calls for each key. Returning 0 marks the current line as an error.
// Keys outside [network], and names not listed here, are accepted and ignored. A repeated list key
// replaces the earlier list.
int OnKey(void* user, const char* section, const char* name_c, const char* value_c) {
  auto* state = static_cast<ParseState*>(user);
  if (std::string_view(section) != "network") return 1;
  std::string_view name = name_c, value = TrimBlanks(value_c);
  NetworkSettings& s = *state->settings;
  bool ok = true;
  if (name == "destinations") {
    s.destinations.clear();
    for (std::string_view d : SplitCommas(value)) s.destinations.emplace_back(d);
  } else if (name == "connection_names") {
    s.connection_names.clear();
    for (std::string_view entry : SplitCommas(value)) {
      // rfind lets the name itself contain '='. "Work=0x10, Home = 2" gives ("Work", 16) and
      // ("Home", 2). After one bad entry, the later entries are skipped.
      size_t eq = entry.rfind('=');
      uint32_t id = 0;
      ok = ok && eq != std::string_view::npos && ParseNumber(entry.substr(eq + 1), &id);
      if (ok) s.connection_names.emplace_back(std::string(TrimBlanks(entry.substr(0, eq))), id);
    }
  } else if (name == "outcome") {
    s.has_outcome = value != "none";
    ok = !s.has_outcome || ParseNumber(value, &s.outcome);
  } else if (name == "connect_after_ms") {
    ok = ParseNumber(value, &s.connect_after_ms);
  } else if (name == "interface") {
    // The interface is used as a single path component under /sys/class/net, so the same rules are
    // enforced in ReadInterfaceCounters.
    s.interface = value;
    ok = !value.empty() && value.find('/') == std::string_view::npos && value != "." &&
         value != "..";
  }
  if (!ok)
    state->error = "[network] " + std::string(name) + ": bad value \"" + std::string(value) + "\"";
  return ok ? 1 : 0;
}

std::string NetDir() { return RunDir() + "/net"; }

std::string ConnectionName(uint32_t handle) {
  // The pid keeps names from different processes apart: process 4321's first handle is "4321.1".
  return std::to_string(getpid()) + "." + std::to_string(handle);
}

// One connection of this process.
struct Connection {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uint32_t network = 0;
  uint32_t flags = 0;
  uint32_t priority = 0;
  uint32_t status = kConnectionUnknown;
  bool outcome_pending = false;
  uint32_t outcome = 0;
  Clock::time_point due;
};

// The process's connections and the thread that delivers their statuses. The thread runs while
// a connection lives and is joined when the process's statics go.
class Connections {
 public:
  // stop_ is set under the lock, and the lock is released before join so that Run can take it, see
  // stop_ and return.
  ~Connections() {
    std::unique_lock lock(mutex_);
    stop_ = true;
    wake_.notify_all();
    lock.unlock();
    if (thread_.joinable()) thread_.join();
  }

  Result Add(const ConnectionRequest& request, const NetworkSettings& settings, uint32_t* handle) {
    std::lock_guard lock(mutex_);
    // Handles count up from 1. A handle whose state file could not be written is used up and not
    // recorded.
    uint32_t h = next_++;
    Connection c;
    c.window = request.window;
    c.message = request.message;
    c.network = request.network;
    c.flags = request.flags;
    c.priority = request.priority;
    c.outcome_pending = settings.has_outcome;
    c.outcome = settings.outcome;
    c.due = Clock::now() + std::chrono::milliseconds(settings.connect_after_ms);
    Result r = WriteState(h, c);
    if (!Ok(r)) return r;
    connections_[h] = c;
    // The thread starts with the first connection. The notify wakes it if it is waiting on an
    // empty map.
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    wake_.notify_all();
    *handle = h;
    return Result::kOk;
  }

  Result Status(uint32_t handle, uint32_t* status) {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(handle);
    if (it == connections_.end()) return Result::kNotFound;
    *status = it->second.status;
    return Result::kOk;
  }

  Result Release(uint32_t handle) {
    std::lock_guard lock(mutex_);
    // An unknown or already released handle answers kNotFound. Both the state file and any pending
    // ".send" file are removed.
    if (connections_.erase(handle) == 0) return Result::kNotFound;
    std::string file = NetDir() + "/" + ConnectionName(handle);
    unlink(file.c_str());
    unlink((file + ".send").c_str());
    return Result::kOk;
  }

 private:
  static Result WriteState(uint32_t handle, const Connection& c) {
    if (!EnsureRunDir() || (mkdir(NetDir().c_str(), 0755) != 0 && errno != EEXIST)) {
      return ResultFromErrno(errno);
    }
    char text[96];
    // ListConnections reads back exactly these four "key = value" lines; for example, status 2 is
    // written as "status = 0x02".
    std::snprintf(text, sizeof text,
                  "status = 0x%02X\nnetwork = %u\nflags = 0x%X\npriority = 0x%X\n", c.status,
                  c.network, c.flags, c.priority);
    return ReplaceFileText(NetDir() + "/" + ConnectionName(handle), text);
  }

  // Called with the lock held.
  void Deliver(uint32_t handle, Connection& c, uint32_t status) {
    c.status = status;
    // The state file is updated first so that a lister sees the new status. A failure to write it
    // is ignored, and the message is posted anyway.
    WriteState(handle, c);
    PostWindowMessage(c.window, c.message, status, 0);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      for (auto& [handle, c] : connections_) {
        // A scripted outcome is delivered at most once, at its first pass at or after due.
        if (c.outcome_pending && Clock::now() >= c.due) {
          c.outcome_pending = false;
          Deliver(handle, c, c.outcome);
        }
        // A status sent from outside (handsetctl net), one number per line.
        std::string send = NetDir() + "/" + ConnectionName(handle) + ".send";
        std::string taken = send + ".taken";
        // Renaming claims the file atomically and frees the ".send" name, so that a sender waiting
        // to link its next status can succeed. Each line that parses is delivered in order and
        // cancels any scripted outcome still pending.
        if (rename(send.c_str(), taken.c_str()) == 0) {
          std::ifstream in(taken);
          std::string line;
          while (std::getline(in, line)) {
            uint32_t status = 0;
            if (ParseNumber(line, &status)) {
              c.outcome_pending = false;
              Deliver(handle, c, status);
            }
          }
          unlink(taken.c_str());
        }
      }
      // Statuses sent from outside are looked for while a connection lives; with none, the
      // thread sleeps until one is added or the process ends.
      if (connections_.empty()) {
        // Any wakeup simply runs the loop again. Add and the destructor are what end this wait.
        wake_.wait(lock);
      } else {
        wake_.wait_for(lock, std::chrono::milliseconds(20));
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<uint32_t, Connection> connections_;
  uint32_t next_ = 1;
  bool stop_ = false;
  std::thread thread_;
};

Connections& TheConnections() {
  // Built on first use and destroyed at exit, when its destructor stops and joins the thread.
  static Connections connections;
  return connections;
}

bool ReadCounter(const std::string& dir, const char* name, uint64_t* value) {
  std::ifstream in(dir + "/" + name);
  return static_cast<bool>(in >> *value);
}

// Signal 0 only tests existence, and EPERM means the process exists under another user. Pids of 0
// or below are refused because kill would address process groups instead.
bool ProcessLives(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

// A missing file is not an error: defaults are kept and the function answers true. On a parse
// error the settings are reset to defaults and the message reads "path: line N: …", where N is the
// first bad line ini_parse_string reports.
bool LoadNetworkSettings(NetworkSettings* settings, std::string* error) {
  *settings = NetworkSettings{};
  std::string path = HandsetRoot() + "/network.ini";
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::stringstream text;
  text << in.rdbuf();
  ParseState state{settings, {}};
  int line = ini_parse_string(text.str().c_str(), OnKey, &state);
  if (line != 0) {
    *error = path + ": line " + std::to_string(line) + ": " +
             (state.error.empty() ? std::string("not an INI line") : state.error);
    *settings = NetworkSettings{};
    return false;
  }
  return true;
}

Result DestinationNetworkAt(uint32_t index, DestinationNetwork* network) {
  NetworkSettings settings;
  std::string error;
  if (!LoadNetworkSettings(&settings, &error)) return Result::kInvalid;
  if (index >= settings.destinations.size()) return Result::kNotFound;
  // Network ids are 1-based, so index 0 has id 1.
  network->id = index + 1;
  network->description = settings.destinations[index];
  return Result::kOk;
}

Result MapConnectionName(std::string_view name, uint32_t* network) {
  NetworkSettings settings;
  std::string error;
  if (!LoadNetworkSettings(&settings, &error)) return Result::kInvalid;
  // Names match exactly and case-sensitively, and the first matching entry wins.
  for (const auto& [known, id] : settings.connection_names) {
    if (known == name) {
      *network = id;
      return Result::kOk;
    }
  }
  return Result::kNotFound;
}

Result MapNetworkAddress(std::string_view address, uint32_t* network) {
  size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0 || scheme_end + 3 >= address.size() ||
      address[scheme_end + 3] == '/') {
    return Result::kInvalid;
  }
  NetworkSettings settings;
  std::string error;
  if (!LoadNetworkSettings(&settings, &error)) return Result::kInvalid;
  // Every well-formed address maps to the destination named "The Internet", if one is configured.
  for (size_t i = 0; i < settings.destinations.size(); ++i) {
    if (settings.destinations[i] == "The Internet") {
      *network = static_cast<uint32_t>(i + 1);
      return Result::kOk;
    }
  }
  return Result::kNotFound;
}

Result RequestConnection(const ConnectionRequest& request, uint32_t* handle) {
  NetworkSettings settings;
  std::string error;
  if (!LoadNetworkSettings(&settings, &error)) return Result::kInvalid;
  // Valid networks run from 1 to the number of destinations.
  if (request.network == 0 || request.network > settings.destinations.size()) {
    return Result::kInvalid;
  }
  return TheConnections().Add(request, settings, handle);
}

Result ConnectionStatusOf(uint32_t handle, uint32_t* status) {
  return TheConnections().Status(handle, status);
}

Result ReleaseConnection(uint32_t handle) { return TheConnections().Release(handle); }

Result ReadInterfaceCounters(std::string_view interface, LinkCounters* counters) {
  if (interface.empty() || interface.find('/') != std::string_view::npos || interface == "." ||
      interface == "..") {
    return Result::kInvalid;
  }
  std::string dir = "/sys/class/net/" + std::string(interface) + "/statistics";
  LinkCounters c;
  // All four counters must be read, otherwise *counters is left untouched.
  if (!ReadCounter(dir, "tx_packets", &c.frames_sent) ||
      !ReadCounter(dir, "rx_packets", &c.frames_received) ||
      !ReadCounter(dir, "tx_bytes", &c.bytes_sent) ||
      !ReadCounter(dir, "rx_bytes", &c.bytes_received)) {
    return Result::kNotFound;
  }
  *counters = c;
  return Result::kOk;
}

Result ListConnections(std::vector<ConnectionEntry>* connections) {
  connections->clear();
  DIR* d = opendir(NetDir().c_str());
  // No net directory yet means no connections, not an error.
  if (d == nullptr) return Result::kOk;
  while (dirent* entry = readdir(d)) {
    std::string_view name = entry->d_name;
    size_t dot = name.find('.');
    // Only names with exactly one dot pass, so ".", "..", "4321.1.send" and "4321.1.send.taken"
    // are skipped.
    if (dot == std::string_view::npos || name.find('.', dot + 1) != std::string_view::npos) {
      continue;  // not "<pid>.<handle>"
    }
    ConnectionEntry c;
    if (!ParseNumber(name.substr(0, dot), &c.pid) ||
        !ParseNumber(name.substr(dot + 1), &c.handle)) {
      continue;
    }
    c.name = name;
    c.owner_lives = ProcessLives(static_cast<pid_t>(c.pid));
    std::ifstream in(NetDir() + "/" + c.name);
    std::string line;
    while (std::getline(in, line)) {
      // Each prefix is cut off and ParseNumber trims the rest. A field whose line is missing or
      // unparsable keeps its default.
      if (line.starts_with("status =")) ParseNumber(line.substr(8), &c.status);
      if (line.starts_with("network =")) ParseNumber(line.substr(9), &c.network);
      if (line.starts_with("flags =")) ParseNumber(line.substr(7), &c.flags);
      if (line.starts_with("priority =")) ParseNumber(line.substr(10), &c.priority);
    }
    connections->push_back(c);
  }
  closedir(d);
  return Result::kOk;
}

Result ListDialUpLinks(std::vector<DialUpLink>* links) {
  links->clear();
  std::vector<ConnectionEntry> connections;
  Result r = ListConnections(&connections);
  for (const ConnectionEntry& c : connections) {
    // Only connected connections of live owners are listed, and a listing error is still returned
    // with whatever was found.
    if (c.owner_lives && c.status == kConnectionConnected) {
      links->push_back({c.name, "Norvel", "modem"});
    }
  }
  return r;
}

Result DialUpLinkCounters(LinkCounters* counters) {
  NetworkSettings settings;
  std::string error;
  if (!LoadNetworkSettings(&settings, &error)) return Result::kInvalid;
  // The interface comes from the [network] settings and is checked in ReadInterfaceCounters.
  return ReadInterfaceCounters(settings.interface, counters);
}

Result SendConnectionStatus(std::string_view connection, uint32_t status) {
  std::vector<ConnectionEntry> connections;
  ListConnections(&connections);
  bool lives = false;
  // Only a connection that is listed and whose owner is still running can receive a status.
  for (const ConnectionEntry& c : connections) lives |= c.name == connection && c.owner_lives;
  if (!lives) return Result::kNotFound;
  // Linked into place only when the owner has taken the previous one, so none is lost.
  std::string send = NetDir() + "/" + std::string(connection) + ".send";
  // The sender's pid keeps the temporary names of concurrent senders apart.
  std::string temporary = send + ".new-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X\n", status);
    out << text;
    if (!out) return Result::kIoError;
  }
  Result result = Result::kTimedOut;
  for (int i = 0; i < 200; ++i) {
    // link fails with EEXIST while the owner has not yet taken the previous file. Retrying 200
    // times at 10 ms gives up after about two seconds with kTimedOut.
    if (link(temporary.c_str(), send.c_str()) == 0) {
      result = Result::kOk;
      break;
    }
    if (errno != EEXIST) {
      result = ResultFromErrno(errno);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  unlink(temporary.c_str());
  return result;
}

}  // namespace platform
