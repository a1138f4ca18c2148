// qrvctl: checks a handset's carrier connection from a terminal. It links libqrvcm.so like any
// handset application, so its main thread is the library's loading thread and runs the message
// loop: the library's events arrive at qrvctl's own window and are printed as they come.
//
//   qrvctl [--handset DIR] [--wait SECONDS] COMMAND...   the commands run in order, in one process
//
// connect     QrvConnect, then every event until connected (0) or failed (1)
// watch       every event until the connection goes down (11), or Ctrl-C
// disconnect  QrvDisconnect (may wait 2 s for the phone software), then its event
// status      the state and whether this process is online
// min, location, level, time, header, stats   one export each, printed
//
// The library finds its handset when it is loaded, before main(): a --handset that differs from
// HANDSET_ROOT makes qrvctl start itself again with HANDSET_ROOT set.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "qrvcm/include/qrvcm.h"
#include "tools/library_client/handset_choice.h"
#include "tools/qrvctl/event_names.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitHandset = 3;

constexpr const char* kClientClass = "QrvctlClient";

struct Options {
  std::string handset;
  double wait_seconds = 60;
  std::vector<std::string> commands;
};

std::vector<std::pair<uintptr_t, intptr_t>> g_events;

intptr_t ClientProcedure(platform::WindowHandle, uint32_t message, uintptr_t first,
                         intptr_t second) {
  if (message == WM_QRV_NOTIFY) {
    std::printf("event %s\n", qrvctl::DescribeEvent(first, second).c_str());
    std::fflush(stdout);
    g_events.emplace_back(first, second);
  }
  return 0;
}

// Runs the message loop until `done` says the event seen ends the wait, or the time is up.
// 0 when `done` answered true for an event, 1 on the time-out.
template <typename Done>
int PumpEvents(double seconds, Done done) {
  auto end = std::chrono::steady_clock::now() +
             std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  size_t seen = g_events.size();
  for (;;) {
    platform::WindowMessage m;
    while (platform::PeekMessage(&m, true)) {
      platform::DispatchWindowMessage(m);
      for (; seen < g_events.size(); ++seen) {
        int verdict = done(g_events[seen].first, g_events[seen].second);
        if (verdict >= 0) return verdict;
      }
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    usleep(10000);
  }
}

std::string Narrow(const char16_t* text) {
  std::string out;
  platform::Utf16ToUtf8(text, &out);
  return out;
}

int Run(const std::string& command, const Options& o, platform::WindowHandle client) {
  if (command == "connect") {
    int32_t r = QrvConnect(client);
    std::printf("connect: %s\n", qrvctl::DescribeResult(r).c_str());
    if (r == QRV_ERR_ONLINE) return kExitOk;
    if (r != QRV_OK) return kExitFailed;
    int verdict = PumpEvents(o.wait_seconds, [](uintptr_t code, intptr_t detail) {
      return qrvctl::ConnectOutcome(code, detail);
    });
    if (verdict < 0) std::printf("connect: no outcome within %g s\n", o.wait_seconds);
    return verdict == 0 ? kExitOk : kExitFailed;
  }
  if (command == "watch") {
    int verdict = PumpEvents(
        1e9, [](uintptr_t code, intptr_t) { return code == QRV_EVT_DISCONNECTED ? 0 : -1; });
    return verdict == 0 ? kExitOk : kExitFailed;
  }
  if (command == "disconnect") {
    int32_t r = QrvDisconnect();
    std::printf("disconnect: %s\n", qrvctl::DescribeResult(r).c_str());
    if (r != QRV_OK) return kExitFailed;
    PumpEvents(o.wait_seconds,
               [](uintptr_t code, intptr_t) { return code == QRV_EVT_DISCONNECTED ? 0 : -1; });
    return kExitOk;
  }
  if (command == "status") {
    int32_t online = QrvIsOnline();
    std::printf("state %s, %s\n", qrvctl::StateName(QrvGetCurState()),
                online == QRV_OK ? "online" : "offline");
    return kExitOk;
  }
  if (command == "min") {
    char16_t number[256] = {};
    int32_t r = QrvGetMinNo(number);
    std::printf("min: %s %s\n", qrvctl::DescribeResult(r).c_str(), Narrow(number).c_str());
    return r == QRV_OK ? kExitOk : kExitFailed;
  }
  if (command == "location") {
    QrvLocation l{};
    int32_t r = QrvGetLocation(&l);
    std::printf("location: %s sid %u nid %u reg_zone %u base_id %u pilot_pn %u\n",
                qrvctl::DescribeResult(r).c_str(), l.sid, l.nid, l.reg_zone, l.base_id, l.pilot_pn);
    return r == QRV_OK ? kExitOk : kExitFailed;
  }
  if (command == "level") {
    uint32_t level = 0;
    int32_t r = QrvGetAntennaLevel(&level);
    std::printf("level: %s %u\n", qrvctl::DescribeResult(r).c_str(), level);
    return r == QRV_OK ? kExitOk : kExitFailed;
  }
  if (command == "time") {
    QrvSystemTime t{};
    int32_t r = QrvGetCurrentTime(&t);
    std::printf("time: %s %04u-%02u-%02u %02u:%02u:%02u\n", qrvctl::DescribeResult(r).c_str(),
                t.year, t.month, t.day, t.hour, t.minute, t.second);
    return r == QRV_OK ? kExitOk : kExitFailed;
  }
  if (command == "header") {
    char16_t header[256] = {};
    int32_t r = QrvGetUserAgentHeader(header);
    std::printf("header: %s %s\n", qrvctl::DescribeResult(r).c_str(), Narrow(header).c_str());
    return r == QRV_OK ? kExitOk : kExitFailed;
  }
  if (command == "stats") {
    uint32_t first = 0, second = 0;
    int32_t r = QrvGetStatistics(&first, &second);
    std::printf("stats: %s %u %u\n", qrvctl::DescribeResult(r).c_str(), first, second);
    return r == QRV_OK ? kExitOk : kExitFailed;
  }
  std::fprintf(stderr, "qrvctl: unknown command \"%s\"\n", command.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"qrvctl: checks a handset's carrier connection through libqrvcm.so"};
  app.add_option("--handset", o.handset,
                 "the handset folder (wins over the HANDSET_ROOT environment variable)");
  app.add_option("--wait", o.wait_seconds,
                 "how long connect and disconnect wait for their events (seconds, default 60)")
      ->check(CLI::PositiveNumber);
  app.add_option("COMMAND", o.commands,
                 "connect | watch | disconnect | status | min | location | level | time | "
                 "header | stats; several run in order in one process")
      ->required();
  app.footer(
      "Exit codes: 0 ok, 1 a command failed, 2 usage error, 3 no handset.\n"
      "The connection lives as long as this process: `qrvctl connect watch` holds it until it "
      "goes down.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  if (!library_client::UseChosenHandset("qrvctl", o.handset, argv)) return kExitHandset;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  platform::RegisterWindowClass({kClientClass, &ClientProcedure, false});
  platform::WindowSpec spec;
  spec.class_name = kClientClass;
  platform::WindowHandle client = platform::CreateHandsetWindow(spec);
  int exit_code = kExitOk;
  for (const std::string& command : o.commands) {
    exit_code = Run(command, o, client);
    if (exit_code != kExitOk) break;
  }
  platform::DestroyHandsetWindow(client);
  return exit_code;
}
