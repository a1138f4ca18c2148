// Change notifications on registry numbers. One watcher thread per process polls the stamp of
// each watched registry.reg every 50 ms (a rename by any process, or an editor's save, changes
// it) and, when it changed, reads the file once and compares every watched value with the one it
// saw last.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/handset_root.h"
#include "platform/registry.h"
#include "platform/registry_file.h"

namespace platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

struct WatchEntry {
  std::string handset_root;
  std::string key;
  std::string name;
  uint32_t mask = 0;
  std::function<void(uint32_t)> on_change;
  uint32_t last = 0;  // touched by the watcher thread only, once registered
  std::atomic<bool> active{true};
};

// A missing value, or one that is not a number, reads as 0.
uint32_t CurrentValue(const RegistryDocument& doc, RegistryRoot root, const WatchEntry& e) {
  const RegistryEntry* v = doc.Find(root, e.key, e.name);
  return v != nullptr && v->kind == RegistryEntry::Kind::kNumber ? v->number : 0;
}

class Watcher {
 public:
  // Never destroyed: the thread may still be waiting when the process exits.
  static Watcher& Get() {
    static Watcher* watcher = new Watcher;
    return *watcher;
  }

  void Add(std::shared_ptr<WatchEntry> entry, RegistryRoot root) {
    std::lock_guard lock(mutex_);
    entries_.emplace_back(std::move(entry), root);
    if (thread_pid_ != getpid()) {
      thread_pid_ = getpid();
      std::thread t([this] { Run(); });
      thread_id_ = t.get_id();
      t.detach();
    }
    wake_.notify_all();
  }

  void Remove(const std::shared_ptr<WatchEntry>& entry) {
    entry->active = false;
    std::thread::id watcher_thread;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(entries_, [&](const auto& e) { return e.first == entry; });
      watcher_thread = thread_id_;
    }
    // Wait for a round that may be calling it; from inside a callback there is nothing to wait for.
    if (std::this_thread::get_id() != watcher_thread) std::lock_guard round(round_mutex_);
  }

 private:
  using Entries = std::vector<std::pair<std::shared_ptr<WatchEntry>, RegistryRoot>>;

  void Run() {
    std::map<std::string, RegistryFileStamp> stamps;
    for (;;) {
      Entries snapshot;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !entries_.empty(); });
        snapshot = entries_;
      }
      {
        std::lock_guard round(round_mutex_);
        PollOnce(snapshot, &stamps);
      }
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kPollInterval);
    }
  }

  void PollOnce(const Entries& snapshot, std::map<std::string, RegistryFileStamp>* stamps) {
    std::map<std::string, RegistryFileStamp> seen;
    for (const auto& [entry, root] : snapshot) {
      const std::string& handset = entry->handset_root;
      if (seen.count(handset) != 0) continue;
      RegistryFileStamp now = StampRegistryFile(handset);
      seen[handset] = now;
      auto old = stamps->find(handset);
      if (old != stamps->end() && old->second == now) continue;
      RegistryDocument doc;
      LoadRegistryFile(handset, &doc);  // a missing file reads as every value missing
      for (const auto& [e, e_root] : snapshot) {
        if (e->handset_root != handset) continue;
        uint32_t value = CurrentValue(doc, e_root, *e);
        uint32_t before = e->last;
        e->last = value;
        if (((before ^ value) & e->mask) != 0 && e->active) e->on_change(value);
      }
    }
    *stamps = std::move(seen);
  }

  std::mutex mutex_;  // guards entries_, thread_pid_, thread_id_
  std::condition_variable wake_;
  Entries entries_;
  pid_t thread_pid_ = 0;  // a forked child has no watcher thread until it starts its own
  std::thread::id thread_id_;
  std::mutex round_mutex_;  // held while a round reads and calls back
};

class PolledWatch : public RegistryWatch {
 public:
  explicit PolledWatch(std::shared_ptr<WatchEntry> entry) : entry_(std::move(entry)) {}
  ~PolledWatch() override { Watcher::Get().Remove(entry_); }

 private:
  std::shared_ptr<WatchEntry> entry_;
};

}  // namespace

std::unique_ptr<RegistryWatch> WatchRegistryNumber(RegistryRoot root, std::string_view key,
                                                   std::string_view name, uint32_t mask,
                                                   std::function<void(uint32_t value)> on_change) {
  if (HandsetRoot().empty() || !on_change || !ValidRegistryKey(key) || !ValidRegistryName(name)) {
    return nullptr;
  }
  auto entry = std::make_shared<WatchEntry>();
  entry->handset_root = HandsetRoot();
  entry->key = std::string(key);
  entry->name = std::string(name);
  entry->mask = mask;
  entry->on_change = std::move(on_change);
  RegistryDocument doc;
  LoadRegistryFile(entry->handset_root, &doc);
  entry->last = CurrentValue(doc, root, *entry);
  Watcher::Get().Add(entry, root);
  return std::make_unique<PolledWatch>(std::move(entry));
}

}  // namespace platform
