// The portal library under load, in one process: librunocm.so (and libqrvcm.so with it) loaded on
// a handset of its own, the local authorisation server, the emulated connection manager, the
// handset's modem on its command channel COM7: and its phone software (`handsetctl
// phone-software`, which ends the data call when QRVCM presses key 0x7E).
//
//   portal_load [cycles] [timed-runs]      (defaults 1000 and 10)
//
// First `timed-runs` connects at the handset's real pace: the time from RUNOConnectServer to
// event 10 beside the fixed pauses on that path, the CPU time of the process meanwhile and the AT
// exchanges the modem saw. Then `cycles` connect / authorise / disconnect cycles at a hundredth of
// real time (HANDSET_TIME_SCALE overrides it), with the process's threads, open descriptors, RSS
// and connection-manager connections before the first cycle, after it and after the last. Exits
// 1 when a cycle fails or the threads, descriptors or connections grew after the first cycle.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "handset/modem/pty_modem.h"
#include "handset/orblib/phone_settings.h"
#include "platform/connection_manager.h"
#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "platform/time_scale.h"
#include "platform/window.h"
#include "qrvcm/include/qrvcm.h"
#include "runocm/auth_server_fixture.h"
#include "runocm/include/runocm.h"
#include "testsupport/agent_process.h"
#include "testsupport/run_command.h"
#include "testsupport/temp_handset.h"

namespace {

using Clock = std::chrono::steady_clock;

// The fixed pauses between RUNOConnectServer and event 10 when the first name lookup succeeds:
// the authorisation thread's 500 ms before connecting and 500 ms before sending. QRVCM's connect
// thread and both hidden windows do not pause on the way, and the emulated network answers at
// once (connect_after_ms = 0).
constexpr double kFloorMs = 500 + 500;
constexpr double kLoadScale = 0.01;
// The command channel, stored as the attach finds it, with the modem behind it.
constexpr const char* kModemPort = "COM7:";
constexpr char16_t kModemPortText[] = u"COM7:";

struct Exports {
  decltype(&::RUNOConnectServer) connect = nullptr;
  decltype(&::RUNODisconnectServer) disconnect = nullptr;
  decltype(&::RUNOIsOnline) is_online = nullptr;
  decltype(&::QrvGetCurState) qrv_state = nullptr;
};

struct Figures {
  size_t threads = 0;
  size_t descriptors = 0;
  long rss_kb = 0;
  size_t connections = 0;  // the connection manager's connections of this process
};

size_t EntriesOf(const char* dir) {
  size_t count = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) count += e->d_name[0] != '.';
    closedir(d);
  }
  return count;
}

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<std::pair<uintptr_t, intptr_t>> g_events;

intptr_t ClientProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                         intptr_t second) {
  if (message == WM_RUNO_NOTIFY) {
    g_events.emplace_back(first, second);
    return 0;
  }
  return platform::DefaultWindowProcedure(window, message, first, second);
}

// Runs this thread's messages (both libraries' hidden windows live here) until `done` holds;
// false after `limit`. The loop sleeps in GetMessage between messages; a timer of `waker` wakes
// it every 5 ms to look at `done` and the clock.
bool PumpUntil(platform::WindowHandle waker, const std::function<bool()>& done,
               std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  platform::SetWindowTimer(waker, 1, 5);
  platform::WindowMessage m;
  bool met = done();
  while (!met && Clock::now() < end && platform::GetMessage(&m)) {
    platform::DispatchWindowMessage(m);
    met = done();
  }
  platform::KillWindowTimer(waker, 1);
  return met;
}

class Bench {
 public:
  bool Open() {
    if (!server_.Start(
            {"--cookie", "RUNO_ID=abc; path=/; domain=portal.test", "--version", "2.1"})) {
      std::fprintf(stderr, "the authorisation server did not start\n");
      return false;
    }
    testsupport::HandsetOptions options;
    options.oem_info = "ORVANTA LUMENWAVE Test";
    options.extra_ini = {{"portal", "auth_host = " + server_.address()}};
    handset_ = std::make_unique<testsupport::TempHandset>(options);
    platform::SetHandsetRoot(handset_->root());
    std::ofstream(handset_->root() + "/network.ini") << "[network]\nconnect_after_ms = 0\n";
    handset::PhoneSettings phone;
    phone.wipi_min = "01612345678";
    phone.wipi_signal = "0,-80,3";
    phone.wipi_time = "0,20261213120000";
    std::string error;
    if (!handset::SavePhoneSettings(handset_->root(), phone, &error) ||
        !platform::Ok(platform::WriteRegistryText(platform::RegistryRoot::kLocalMachine,
                                                  "SOFTWARE\\Norvel\\QRVCM\\DevicePriority",
                                                  "CmdChannel", kModemPortText)) ||
        !modem_.Open(kModemPort, handset::ModemSettings{}, &error) || !modem_.StartThread(&error) ||
        !StartPhoneSoftware(&error)) {
      std::fprintf(stderr, "cannot set up the handset: %s\n", error.c_str());
      return false;
    }

    // As a portal application does: the library loaded on the thread that runs the messages.
    const size_t commands_before_load = modem_.CountEvents("command");
    library_ = dlopen(RUNOCM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
      std::fprintf(stderr, "dlopen: %s\n", dlerror());
      return false;
    }
    load_commands_ = modem_.CountEvents("command") - commands_before_load;
    x_.connect = reinterpret_cast<decltype(x_.connect)>(dlsym(library_, "RUNOConnectServer"));
    x_.disconnect =
        reinterpret_cast<decltype(x_.disconnect)>(dlsym(library_, "RUNODisconnectServer"));
    x_.is_online = reinterpret_cast<decltype(x_.is_online)>(dlsym(library_, "RUNOIsOnline"));
    // The carrier library came with it; its state tells when its clean-up has run.
    x_.qrv_state = reinterpret_cast<decltype(x_.qrv_state)>(dlsym(library_, "QrvGetCurState"));
    if (!x_.connect || !x_.disconnect || !x_.is_online || !x_.qrv_state) {
      std::fprintf(stderr, "an export is missing\n");
      return false;
    }
    // The count itself: a location query while offline is an exchange with the modem.
    auto get_location =
        reinterpret_cast<decltype(&::RUNOGetLocation)>(dlsym(library_, "RUNOGetLocation"));
    if (get_location == nullptr) {
      std::fprintf(stderr, "RUNOGetLocation is missing\n");
      return false;
    }
    QrvLocation location{};
    const size_t commands_before_location = modem_.CountEvents("command");
    location_result_ = get_location(&location);
    location_commands_ = modem_.CountEvents("command") - commands_before_location;
    platform::RegisterWindowClass({"portal_load_client", &ClientProcedure, false});
    platform::WindowSpec spec;
    spec.class_name = "portal_load_client";
    client_ = platform::CreateHandsetWindow(spec);
    return client_ != nullptr;
  }

  void Close() {
    if (client_ != nullptr) platform::DestroyHandsetWindow(client_);
    if (library_ != nullptr) dlclose(library_);
    phone_software_.reset();
    modem_.Close();
    server_.Stop();
  }

  // Connects and authorises; *connect_ms and *cpu_ms from RUNOConnectServer to event 10 and
  // *commands the modem's commands meanwhile. False (with the reason) when it went otherwise.
  bool ConnectAndAuthorise(double* connect_ms, double* cpu_ms, size_t* commands) {
    g_events.clear();
    const size_t commands_before = modem_.CountEvents("command");
    const double cpu_before = CpuMs();
    const auto start = Clock::now();
    int32_t r = x_.connect(client_, 1, u"me", u"secret", 0);
    if (r != 0) return Failed("RUNOConnectServer answered " + std::to_string(r));
    bool authorised = false, failed = false;
    PumpUntil(
        client_,
        [&] {
          for (const auto& [code, detail] : g_events) {
            authorised |= code == RUNO_EVT_AUTHORIZED;
            failed |= code == RUNO_EVT_AUTH_FAILED || code == RUNO_EVT_PORTAL_497 ||
                      code == RUNO_EVT_PORTAL_498 || code == QRV_EVT_CONNECT_FAILED ||
                      code == QRV_EVT_LINK_FAILED;
          }
          return authorised || failed;
        },
        std::chrono::seconds(30));
    *connect_ms = Ms(Clock::now() - start);
    *cpu_ms = CpuMs() - cpu_before;
    *commands = modem_.CountEvents("command") - commands_before;
    if (!authorised) return Failed("no event 10 (" + EventText() + ")");
    return true;
  }

  // Takes the connection down and waits for QRVCM's clean-up after the network's 0x20.
  bool Disconnect() {
    int32_t r = x_.disconnect(0);
    if (r != 0) return Failed("RUNODisconnectServer answered " + std::to_string(r));
    if (!PumpUntil(
            client_, [&] { return x_.qrv_state() == CS_IDLE; }, std::chrono::seconds(30))) {
      return Failed("QRVCM never went back to idle");
    }
    // What the clean-up posted is handled before the next connect call: the portal library's
    // reset on the 11 must not take the next call's window away.
    platform::WindowMessage m;
    while (platform::PeekMessage(&m, true)) platform::DispatchWindowMessage(m);
    if (x_.is_online() != -10) return Failed("still online");
    return true;
  }

  bool Cycle() {
    double ms = 0, cpu = 0;
    size_t commands = 0;
    return ConnectAndAuthorise(&ms, &cpu, &commands) && Disconnect();
  }

  Figures Measure() const {
    // Threads that have just posted their last event are given a moment to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Figures f;
    f.threads = EntriesOf("/proc/self/task");
    f.descriptors = EntriesOf("/proc/self/fd") - 1;  // the listing's own descriptor
    f.rss_kb = RssKb();
    std::vector<platform::ConnectionEntry> all;
    platform::ListConnections(&all);
    f.connections = static_cast<size_t>(std::count_if(all.begin(), all.end(), [](const auto& c) {
      return c.pid == static_cast<uint32_t>(getpid());
    }));
    return f;
  }

  size_t load_commands() const { return load_commands_; }
  size_t location_commands() const { return location_commands_; }
  int32_t location_result() const { return location_result_; }
  const std::string& failure() const { return failure_; }

 private:
  bool StartPhoneSoftware(std::string* error) {
    // Its report of every key goes nowhere; run/phone-software.log keeps it.
    const std::string command = "exec " + testsupport::ShellQuote(HANDSET_HANDSETCTL_PATH) +
                                " --handset " + testsupport::ShellQuote(handset_->root()) +
                                " phone-software > /dev/null";
    phone_software_ = testsupport::AgentProcess::Start(
        {"/bin/sh", {"-c", command}, {{"HANDSET_QUIET", "1"}}}, error);
    if (phone_software_ == nullptr) return false;
    // It reads the keys pressed from the moment it has started.
    const std::string log = handset_->root() + "/run/phone-software.log";
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(log);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      if (text.find("phone software started") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *error = "the phone software did not start";
    return false;
  }

  bool Failed(const std::string& why) {
    failure_ = why;
    return false;
  }

  std::string EventText() const {
    std::string text;
    for (const auto& [code, detail] : g_events) {
      text += (text.empty() ? "" : " ") + std::to_string(code) + "/" + std::to_string(detail);
    }
    return text;
  }

  runocm::AuthServer server_;
  std::unique_ptr<testsupport::TempHandset> handset_;
  handset::PtyModem modem_;
  std::unique_ptr<testsupport::AgentProcess> phone_software_;
  void* library_ = nullptr;
  Exports x_;
  platform::WindowHandle client_ = nullptr;
  size_t load_commands_ = 0;
  size_t location_commands_ = 0;
  int32_t location_result_ = 0;
  std::string failure_;
};

void PrintFigures(const char* when, const Figures& f) {
  std::printf("  %-22s threads %3zu  descriptors %3zu  RSS %6ld kB  connections %zu\n", when,
              f.threads, f.descriptors, f.rss_kb, f.connections);
}

int Count(int argc, char** argv, int index, int fallback) {
  if (argc <= index) return fallback;
  int n = std::atoi(argv[index]);
  return n >= 0 ? n : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = Count(argc, argv, 1, 1000);
  const int timed_runs = Count(argc, argv, 2, 10);
  // A scale the environment gives is for the load cycles; the timed runs go at real time.
  const double load_scale =
      std::getenv("HANDSET_TIME_SCALE") != nullptr ? platform::TimeScale() : kLoadScale;
  Bench bench;
  if (!bench.Open()) return 1;
  std::printf("portal library, one process, %u cores\n", std::thread::hardware_concurrency());
  std::printf("AT exchanges while the libraries loaded: %zu\n", bench.load_commands());
  std::printf("AT exchanges of one RUNOGetLocation while offline: %zu (it answered %d)\n",
              bench.location_commands(), bench.location_result());

  if (timed_runs > 0) {
    std::printf("\nRUNOConnectServer to event 10 (RUNO_EVT_AUTHORIZED), real pace, %d runs\n",
                timed_runs);
    std::printf(
        "  floor: the fixed pauses on the path, 500 ms before connecting + 500 ms before "
        "sending = %.0f ms\n",
        kFloorMs);
    std::vector<double> times;
    double cpu_total = 0;
    size_t commands_total = 0;
    for (int i = 0; i < timed_runs; ++i) {
      platform::SetTimeScale(1);
      double ms = 0, cpu = 0;
      size_t commands = 0;
      if (!bench.ConnectAndAuthorise(&ms, &cpu, &commands)) {
        std::fprintf(stderr, "timed run %d: %s\n", i + 1, bench.failure().c_str());
        bench.Close();
        return 1;
      }
      // Taking it down again need not go at real pace.
      platform::SetTimeScale(kLoadScale);
      if (!bench.Disconnect()) {
        std::fprintf(stderr, "timed run %d: %s\n", i + 1, bench.failure().c_str());
        bench.Close();
        return 1;
      }
      std::printf("  run %d: %.1f ms (%.1f ms over the floor), CPU %.1f ms, AT exchanges %zu\n",
                  i + 1, ms, ms - kFloorMs, cpu, commands);
      times.push_back(ms);
      cpu_total += cpu;
      commands_total += commands;
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "  median %.1f ms, min %.1f, max %.1f; CPU per authorisation %.1f ms; "
        "AT exchanges per QrvConnect %.1f\n",
        times[times.size() / 2], times.front(), times.back(), cpu_total / timed_runs,
        static_cast<double>(commands_total) / timed_runs);
  }

  if (cycles == 0) {
    bench.Close();
    return 0;
  }
  platform::SetTimeScale(load_scale);
  std::printf(
      "\n%d connect / authorise / disconnect cycles at time scale %g (the libraries' "
      "pauses and waits last %g of their real length)\n",
      cycles, platform::TimeScale(), platform::TimeScale());
  const Figures before = bench.Measure();
  PrintFigures("before the first cycle", before);
  const auto start = Clock::now();
  const double cpu_start = CpuMs();
  if (!bench.Cycle()) {
    std::fprintf(stderr, "cycle 1: %s\n", bench.failure().c_str());
    bench.Close();
    return 1;
  }
  const Figures first = bench.Measure();
  PrintFigures("after the first cycle", first);
  for (int i = 2; i <= cycles; ++i) {
    if (!bench.Cycle()) {
      std::fprintf(stderr, "cycle %d: %s\n", i, bench.failure().c_str());
      bench.Close();
      return 1;
    }
  }
  const double cpu_ms = CpuMs() - cpu_start;
  const double wall_ms = Ms(Clock::now() - start);
  const Figures last = bench.Measure();
  PrintFigures("after the last cycle", last);
  std::printf("  %.1f ms per cycle, CPU %.2f ms per cycle\n", wall_ms / cycles, cpu_ms / cycles);
  bench.Close();

  const bool flat = last.threads <= first.threads && last.descriptors <= first.descriptors &&
                    last.connections <= first.connections;
  std::printf(
      "  growth after the first cycle: threads %+ld, descriptors %+ld, RSS %+ld kB, "
      "connections %+ld: %s\n",
      static_cast<long>(last.threads) - static_cast<long>(first.threads),
      static_cast<long>(last.descriptors) - static_cast<long>(first.descriptors),
      last.rss_kb - first.rss_kb,
      static_cast<long>(last.connections) - static_cast<long>(first.connections),
      flat ? "flat" : "GREW");
  return flat ? 0 : 1;
}
