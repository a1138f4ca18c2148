// handsetctl phone-software: runs the handset's phone software, as far as the carrier library
// needs it, until SIGINT or SIGTERM. It reads the keys injected on the handset from the moment
// it starts, prints each, and on key 0x7E pressed it ends the data call: every live connection
// of the handset that is connected reports 0x20 (disconnected) to its requester, then the named
// event "Datacall_disconnected_forQRV" is signalled. The event is cleared first, so a signal
// always belongs to the latest key. What it did goes to run/phone-software.log as well.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/connection_manager.h"
#include "platform/handset_root.h"
#include "platform/key_events.h"
#include "platform/named_event.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

constexpr uint8_t kEndDataCallKey = 0x7E;
constexpr const char* kDataCallEnded = "Datacall_disconnected_forQRV";

void Say(std::ofstream& log, const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  log << line << std::endl;
}

void EndDataCall(std::ofstream& log) {
  platform::ResetNamedEvent(kDataCallEnded);
  std::vector<platform::ConnectionEntry> connections;
  platform::ListConnections(&connections);
  for (const platform::ConnectionEntry& c : connections) {
    if (!c.owner_lives || c.status != platform::kConnectionConnected) continue;
    platform::Result r = platform::SendConnectionStatus(c.name, platform::kConnectionDisconnected);
    Say(log, "data call " + c.name + " ended: " + platform::ResultName(r));
  }
  platform::SignalNamedEvent(kDataCallEnded);
  Say(log, std::string("signalled ") + kDataCallEnded);
}

void RunPhoneSoftware(CommandContext& context) {
  if (!UseHandset(context)) return;
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  int stop_fd = signalfd(-1, &stops, SFD_CLOEXEC);
  if (stop_fd < 0 || !platform::EnsureRunDir()) {
    Fail(context, kExitFailed, "cannot start the phone software");
    return;
  }
  size_t position = platform::KeyLogEnd();
  std::ofstream log(platform::RunDir() + "/phone-software.log", std::ios::app);
  Say(log, "phone software started (pid " + std::to_string(getpid()) + ")");
  for (;;) {
    pollfd p = {stop_fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) break;
    std::vector<platform::KeyEvent> events;
    if (!platform::Ok(platform::ReadKeyEvents(&position, &events))) continue;
    for (const platform::KeyEvent& e : events) {
      char line[128];
      std::snprintf(line, sizeof line, "key 0x%02X %s flags 0x%X extra 0x%llX from pid %u", e.key,
                    (e.flags & platform::kKeyFlagUp) ? "up" : "down", e.flags,
                    static_cast<unsigned long long>(e.extra), e.pid);
      Say(log, line);
      if (e.key == kEndDataCallKey && !(e.flags & platform::kKeyFlagUp)) EndDataCall(log);
    }
  }
  Say(log, "phone software stopped");
  close(stop_fd);
}

}  // namespace

void AddPhoneSoftwareCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd = app.add_subcommand(
      "phone-software",
      "run the handset's phone software until Ctrl-C: shows the keys it gets, ends the data "
      "call on key 0x7E");
  cmd->callback([&context] { RunPhoneSoftware(context); });
}

}  // namespace handsetctl
