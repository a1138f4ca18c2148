// portal: a portal application for the emulated handset. It links librunocm.so as the carrier's
// portal applications do, so its main thread is the libraries' loading thread and runs the
// message loop: the portal library's notifications arrive at portal's own window and are printed
// by name as they come.
//
//   portal [--handset DIR] [--wait SECONDS] COMMAND [OPTIONS] [COMMAND ...]
//
// The commands run in order in one process; the data connection lives as long as the process, so
// what needs it online (login, cookie, ua) follows a connect in the same run.
//
// The libraries find their handset when they are loaded, before main(): a --handset that differs
// from HANDSET_ROOT makes portal start itself again with HANDSET_ROOT set.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "platform/stop_signal.h"
#include "runocm/include/runocm.h"
#include "tools/library_client/handset_choice.h"
#include "tools/portal/event_names.h"

namespace {

// These are the exit codes the footer in main lists; 130 follows the shell convention of 128 plus
// the interrupt signal's number.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitHandset = 3;
constexpr int kExitInterrupted = 130;

constexpr const char* kClientClass = "PortalClient";
// A private message one past the first user message. It reaches the client window on a stop
// signal, and ClientProcedure turns it into g_seen.interrupted.
constexpr uint32_t kStopMessage = platform::message::kFirstUser + 1;
// The timer ID for the 200 ms tick that PumpEvents sets and kills on the client window.
constexpr uintptr_t kTickTimer = 1;

// CLI11 fills this from the whole command line before any command runs, so every command in a run
// sees the same values; an empty wlan means only report the radio.
struct Options {
  std::string handset;
  double wait_seconds = 60;
  std::string id;
  std::string password;
  bool force = false;
  bool dial_only = false;
  std::string wlan;
};

// Shared by ClientProcedure, which appends to it while messages are dispatched, and PumpEvents,
// which reads it. Events from every command of the run accumulate here in arrival order.
struct Seen {
  std::vector<std::pair<uintptr_t, intptr_t>> events;
  bool interrupted = false;
};
Seen g_seen;

// Window procedure for the client window. It prints and records each portal notification and flags
// a stop. It swallows the tick timer, whose only job is to wake GetMessage, and hands any other
// message to the default procedure.
intptr_t ClientProcedure(platform::WindowHandle window, uint32_t message, uintptr_t first,
                         intptr_t second) {
  if (message == WM_RUNO_NOTIFY) {
    std::printf("event %s\n", portal::DescribeEvent(first, second).c_str());
    g_seen.events.emplace_back(first, second);
  } else if (message == kStopMessage) {
    g_seen.interrupted = true;
  } else if (message != platform::message::kTimer) {
    return platform::DefaultWindowProcedure(window, message, first, second);
  }
  return 0;
}

enum class Waited { kDone, kFailed, kTimedOut, kInterrupted };

// Runs the message loop until `verdict` decides on an event (0 done, 1 failed), Ctrl-C, or the
// time is up. The window's tick wakes the loop to look at the clock.
template <typename Verdict>
Waited PumpEvents(platform::WindowHandle client, double seconds, Verdict verdict) {
  // The deadline is fixed once; watch's 1e9 s becomes 1e12 ms, well inside int64_t.
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  platform::SetWindowTimer(client, kTickTimer, 200);
  // Only events that arrive from now on are judged; earlier ones are skipped, including any
  // drained at the end of a previous wait.
  size_t seen = g_seen.events.size();
  Waited outcome = Waited::kTimedOut;
  platform::WindowMessage m;
  // If GetMessage returns false the loop also ends, and the outcome stays kTimedOut.
  while (std::chrono::steady_clock::now() < end && platform::GetMessage(&m)) {
    platform::TranslateWindowMessage(m);
    platform::DispatchWindowMessage(m);
    // An interrupt ends the wait at once, ahead of any verdict on events.
    if (g_seen.interrupted) {
      outcome = Waited::kInterrupted;
      break;
    }
    int decided = -1;
    // Judges the unseen events in order and stops at the first that decides. For example, in an
    // authorising connect, CONNECTED gives -1, AUTHORIZING gives -1 and AUTHORIZED gives 0, so the
    // wait ends kDone at the third event.
    for (; seen < g_seen.events.size() && decided < 0; ++seen) {
      decided = verdict(g_seen.events[seen].first);
    }
    if (decided >= 0) {
      outcome = decided == 0 ? Waited::kDone : Waited::kFailed;
      break;
    }
  }
  // The timer is killed before the drain, so the drain stops once the queue is empty instead of
  // meeting further ticks.
  platform::KillWindowTimer(client, kTickTimer);
  // What was posted together with the deciding event is printed too.
  while (platform::PeekMessage(&m, true)) platform::DispatchWindowMessage(m);
  // Events recorded by the drain sit in g_seen but are never judged, because the next wait starts
  // after them.
  return outcome;
}

// Maps a wait's outcome to an exit code. Only a time-out prints a line, for example "connect: no
// outcome within 60 s".
int ExitFor(Waited w, const char* command, double seconds) {
  switch (w) {
    case Waited::kDone:
      return kExitOk;
    case Waited::kFailed:
      return kExitFailed;
    case Waited::kInterrupted:
      return kExitInterrupted;
    case Waited::kTimedOut:
      std::printf("%s: no outcome within %g s\n", command, seconds);
      return kExitFailed;
  }
  // Reached only for a value outside the four enumerators.
  return kExitFailed;
}

// Converts the library's UTF-16 text through the platform code-page helper for printing.
std::string Narrow(std::u16string_view text) {
  std::string out;
  platform::Utf16ToUtf8(text, &out);
  return out;
}

// Wide does the reverse of Narrow, giving the char16_t strings that the library's connect call
// takes.
std::u16string Wide(const std::string& text) {
  std::u16string out;
  platform::Utf8ToUtf16(text, &out);
  return out;
}

// Lists the handset's cookie file as the platform reads it. A count comes first, with a plural s
// for any number but one, as in "5 cookies", and then one indented line per cookie.
void PrintCookieFile() {
  std::vector<platform::InternetCookie> cookies;
  platform::ReadInternetCookies(&cookies);
  std::printf("cookie file %s: %zu cookie%s\n", platform::CookieFile().c_str(), cookies.size(),
              cookies.size() == 1 ? "" : "s");
  for (const platform::InternetCookie& c : cookies) {
    std::printf("  %s %s %s=%s\n", c.domain.c_str(), c.path.c_str(), c.name.c_str(),
                c.value.c_str());
  }
}

void PrintVersion() {
  // The buffer is zero-filled, so if the library leaves it untouched the version prints as an
  // empty string.
  char16_t version[1024] = {};
  int32_t r = RUNOGetBrowserVersion(version);
  // On failure, the result's description is printed in place of the version.
  if (r == 0) {
    std::printf("portal version: %s\n", Narrow(version).c_str());
  } else {
    std::printf("portal version: %s\n", portal::DescribeResult(r).c_str());
  }
}

int Connect(const Options& o, platform::WindowHandle client) {
  const std::u16string id = Wide(o.id);
  const std::u16string password = Wide(o.password);
  // --dial-only turns off authorisation. That sets the library's second argument to 0 and also
  // lets a plain CONNECTED end the wait.
  const bool authorising = !o.dial_only;
  int32_t r =
      RUNOConnectServer(client, authorising ? 1 : 0, id.c_str(), password.c_str(), o.force ? 1 : 0);
  std::printf("connect: %s\n", portal::DescribeResult(r).c_str());
  // A refused start returns at once, without waiting and without printing the cookie file or
  // version.
  if (r != 0) return kExitFailed;
  Waited w = PumpEvents(client, o.wait_seconds, [authorising](uintptr_t code) {
    return portal::ConnectOutcome(code, authorising);
  });
  // These are printed whatever the wait's outcome, time-out and Ctrl-C included.
  PrintCookieFile();
  PrintVersion();
  return ExitFor(w, "connect", o.wait_seconds);
}

int Run(const std::string& command, const Options& o, platform::WindowHandle client) {
  if (command == "connect") return Connect(o, client);
  if (command == "disconnect") {
    // Asked before disconnecting, because only a connection that was up posts the disconnected
    // event waited for below; when offline, the command succeeds at once.
    const bool online = RUNOIsOnline() == 0;
    int32_t r = RUNODisconnectServer(0);
    std::printf("disconnect: %s\n", portal::DescribeResult(r).c_str());
    if (r != 0) return kExitFailed;
    if (!online) return kExitOk;
    return ExitFor(PumpEvents(client, o.wait_seconds,
                              [](uintptr_t code) { return code == QRV_EVT_DISCONNECTED ? 0 : -1; }),
                   "disconnect", o.wait_seconds);
  }
  if (command == "watch") {
    // 1e9 s makes the deadline practically unreachable. The verdict never returns 1, so only
    // Ctrl-C gives a non-zero exit.
    Waited w = PumpEvents(client, 1e9,
                          [](uintptr_t code) { return code == QRV_EVT_DISCONNECTED ? 0 : -1; });
    return w == Waited::kInterrupted ? kExitInterrupted : kExitOk;
  }
  if (command == "status") {
    // RUNOIsOnline reports online as 0, the same reading disconnect uses above.
    std::printf("status: %s, cookie file %s\n", RUNOIsOnline() == 0 ? "online" : "offline",
                platform::CookieFile().c_str());
    return kExitOk;
  }
  if (command == "login") {
    // Both buffers are zero-filled, so a failed call prints empty quotes.
    char16_t id[1024] = {};
    char16_t password[1024] = {};
    int32_t r = RUNOGetLoginInfo(id, password);
    std::printf("login: %s id \"%s\" password \"%s\"\n", portal::DescribeResult(r).c_str(),
                Narrow(id).c_str(), Narrow(password).c_str());
    return r == 0 ? kExitOk : kExitFailed;
  }
  if (command == "cookie") {
    char16_t cookie[256] = {};
    int32_t r = RUNOGetCookie(cookie);
    std::printf("cookie: %s \"%s\"\n", portal::DescribeResult(r).c_str(), Narrow(cookie).c_str());
    PrintCookieFile();
    return r == 0 ? kExitOk : kExitFailed;
  }
  if (command == "ua") {
    char16_t text[1024] = {};
    int32_t r = RUNOGetUserAgentString(text);
    std::printf("ua: %s \"%s\"\n", portal::DescribeResult(r).c_str(), Narrow(text).c_str());
    // Value-initialised, so a failed call prints zeros; a zero version character prints as '-'.
    RunoUserAgentInfo info{};
    int32_t s = RUNOGetUserAgentStruct(&info);
    std::printf(
        "ua record: %s subscriber %d service %d device %d browser %d version %c%c "
        "screen %d colour %d\n",
        portal::DescribeResult(s).c_str(), info.subscriber, info.service_type, info.device_type,
        info.browser_type, info.browser_version[0] ? info.browser_version[0] : '-',
        info.browser_version[1] ? info.browser_version[1] : '-', info.screen_size, info.colour);
    // Succeeds only if both the text and the record were read.
    return r == 0 && s == 0 ? kExitOk : kExitFailed;
  }
  if (command == "location") {
    QrvLocation l{};
    int32_t r = RUNOGetLocation(&l);
    std::printf("location: %s sid %u nid %u reg_zone %u base_id %u pilot_pn %u\n",
                portal::DescribeResult(r).c_str(), l.sid, l.nid, l.reg_zone, l.base_id, l.pilot_pn);
    return r == 0 ? kExitOk : kExitFailed;
  }
  if (command == "min") {
    char16_t number[256] = {};
    int32_t r = RUNOGetMinNo(number);
    std::printf("min: %s \"%s\"\n", portal::DescribeResult(r).c_str(), Narrow(number).c_str());
    return r == 0 ? kExitOk : kExitFailed;
  }
  if (command == "time") {
    QrvSystemTime t{};
    int32_t r = RUNOGetCurrentTime(&t);
    std::printf("time: %s %04u-%02u-%02u %02u:%02u:%02u\n", portal::DescribeResult(r).c_str(),
                t.year, t.month, t.day, t.hour, t.minute, t.second);
    return r == 0 ? kExitOk : kExitFailed;
  }
  if (command == "wlan") {
    // When STATE is given, the radio is switched first. The check in main admits only on and off,
    // so anything but on sends 0.
    if (!o.wlan.empty()) {
      int32_t answer = RUNOSetWLanPowerOnOff(o.wlan == "on" ? 1 : 0);
      std::printf("wlan %s: the WLAN library answered %d\n", o.wlan.c_str(), answer);
    }
    // The state is read back after any switch: 1 means on, 0 means off, and anything else means
    // unknown.
    int32_t power = RUNOCheckWLanPower();
    std::printf("wlan: %s\n", power == 1   ? "on"
                              : power == 0 ? "off (or the WLAN library cannot answer)"
                                           : "unknown (no WLAN or battery-gauge library)");
    return kExitOk;
  }
  // Any name not matched above is a usage error, and it stops the remaining commands.
  std::fprintf(stderr, "portal: unknown command \"%s\"\n", command.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"portal: a portal application on the emulated handset, through librunocm.so"};
  // Requires at least one subcommand; CLI11 reads a maximum of 0 as no upper limit, so several may
  // follow one another.
  app.require_subcommand(1, 0);
  app.add_option("--handset", o.handset,
                 "the handset folder (wins over the HANDSET_ROOT environment variable)");
  app.add_option("--wait", o.wait_seconds,
                 "how long connect and disconnect wait for their outcome (seconds, default 60)")
      ->check(CLI::PositiveNumber);
  CLI::App* connect = app.add_subcommand(
      "connect",
      "bring the data connection up and authorise at the portal (device.ini's [portal] "
      "auth_host, TCP 7060); prints every notification as it arrives, then the cookie file and "
      "the portal version");
  connect->add_option("--id", o.id, "the portal ID (stored as the login with --password)");
  connect->add_option("--password", o.password, "the portal password");
  connect->add_flag("--force", o.force, "authorise again although the same ID is online");
  connect->add_flag("--dial-only", o.dial_only, "bring the connection up without authorising");
  app.add_subcommand("disconnect", "take the data connection down");
  app.add_subcommand("watch", "print notifications until the connection goes down, or Ctrl-C");
  app.add_subcommand("status", "whether this process is online");
  app.add_subcommand("login", "the stored portal login (needs the connection)");
  app.add_subcommand("cookie", "the last cookie (needs the connection) and the cookie file");
  app.add_subcommand("ua", "the user-agent text and record (needs the connection)");
  app.add_subcommand("location", "the base-station location");
  app.add_subcommand("min", "the subscriber number");
  app.add_subcommand("time", "the network time");
  app.add_subcommand("wlan", "show, or switch, the WLAN radio")
      ->add_option("STATE", o.wlan, "on or off")
      ->check(CLI::IsMember({"on", "off"}));
  app.footer(
      "Commands run in order in one process, e.g. `portal connect --id me --password pw login "
      "cookie`.\nThe connection lives as long as the process: `portal connect watch` holds it "
      "until it goes down.\nExit codes: 0 ok, 1 a command failed, 2 usage error, 3 no handset, "
      "130 Ctrl-C.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 prints the help or the error. Help exits with 0, and every parse error maps to 2.
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  // A handset that cannot be used ends the run before any window exists.
  if (!library_client::UseChosenHandset("portal", o.handset, argv)) return kExitHandset;
  // Line buffering makes each printed line reach a pipe as soon as it is written, so command
  // output and events keep their order.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The class must be registered before CreateHandsetWindow creates a window of that class.
  platform::RegisterWindowClass({kClientClass, &ClientProcedure, false});
  platform::WindowSpec spec;
  spec.class_name = kClientClass;
  platform::WindowHandle client = platform::CreateHandsetWindow(spec);
  // From here on, a stop signal arrives at the client window as kStopMessage, which is how
  // PumpEvents sees Ctrl-C.
  platform::RelayStopSignals(client, kStopMessage);
  int exit_code = kExitOk;
  // Subcommands run in the order they were given. The first non-zero exit code stops the rest and
  // becomes the process's exit code.
  for (const CLI::App* command : app.get_subcommands()) {
    exit_code = Run(command->get_name(), o, client);
    if (exit_code != kExitOk) break;
  }
  // The window is destroyed whatever the exit code, since every command result leads here.
  platform::DestroyHandsetWindow(client);
  return exit_code;
}
