// handsetctl net [ACTION ...]: the handset's connection manager seen and driven from outside.
//   net | net list                 the data connections of every process, and the dial-up links
//                                  with the counters of their interface
//   net set KEY=VALUE ...          change network.ini (destinations, connection_names, outcome,
//                                  connect_after_ms, interface); read by the next request
//   net send STATUS [CONNECTION]   deliver any status value to a live connection's window
//   net connect|suspend|drop|cancel|fail [CONNECTION]
//                                  0x10, 0x11, 0x20, 0x22, 0x21
// CONNECTION is "<pid>.<handle>" as listed; without it every live connection gets the status.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/connection_manager.h"
#include "platform/handset_root.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// The words after "net", checked by Net as an action and its arguments.
struct NetOptions {
  std::vector<std::string> words;
};

// Prints every connection, including those whose process has ended, then every dial-up link.
void List(CommandContext& context) {
  std::vector<platform::ConnectionEntry> connections;
  platform::ListConnections(&connections);
  if (connections.empty()) std::printf("no data connections\n");
  for (const platform::ConnectionEntry& c : connections) {
    std::printf("connection %s  status 0x%02X  network %u%s\n", c.name.c_str(), c.status, c.network,
                c.owner_lives ? "" : "  (its process has ended)");
  }
  std::vector<platform::DialUpLink> links;
  platform::ListDialUpLinks(&links);
  platform::LinkCounters counters;
  // The counters are read once, and the same values are shown on every link line.
  bool counted = platform::Ok(platform::DialUpLinkCounters(&counters));
  for (const platform::DialUpLink& link : links) {
    std::printf("link %s  entry \"%s\"  device type \"%s\"", link.connection.c_str(),
                link.entry_name.c_str(), link.device_type.c_str());
    if (counted) {
      std::printf("  frames sent %llu, received %llu; bytes sent %llu, received %llu",
                  static_cast<unsigned long long>(counters.frames_sent),
                  static_cast<unsigned long long>(counters.frames_received),
                  static_cast<unsigned long long>(counters.bytes_sent),
                  static_cast<unsigned long long>(counters.bytes_received));
    }
    std::printf("\n");
  }
  (void)context;
}

// Rewrites network.ini line by line in its [network] section, then loads it back; if loading fails
// the earlier bytes are written back.
void Set(CommandContext& context, const std::vector<std::string>& pairs) {
  const std::string path = platform::HandsetRoot() + "/network.ini";
  std::string old_text;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    old_text = s.str();
  }
  std::vector<std::string> lines;
  std::istringstream in(old_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // An empty file starts as a bare [network] section.
  if (lines.empty()) lines.push_back("[network]");
  for (const std::string& pair : pairs) {
    size_t eq = pair.find('=');
    std::string key = pair.substr(0, eq);
    // An unknown key or a pair with no '=' stops before anything is written, so the valid pairs
    // before it in the same call are dropped too.
    if (eq == std::string::npos ||
        (key != "destinations" && key != "connection_names" && key != "outcome" &&
         key != "connect_after_ms" && key != "interface")) {
      Fail(context, kExitUsage,
           "net set takes KEY=VALUE with KEY one of destinations, "
           "connection_names, outcome, connect_after_ms, interface");
      return;
    }
    std::string line = key + " = " + pair.substr(eq + 1);
    bool in_section = false, replaced = false;
    size_t section_end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with("[")) {
        // section_end becomes the first section header after [network], or stays at the end of the
        // lines when [network] is the last section.
        if (in_section && section_end == lines.size()) section_end = i;
        in_section = lines[i] == "[network]";
        continue;
      }
      // The key must be followed by '=' after optional spaces, so "interface" matches
      // "interface=x" and "interface  = x" but not "interface_name = x"; every match in the
      // section is replaced.
      if (in_section && lines[i].starts_with(key) &&
          lines[i].find_first_not_of(' ', key.size()) != std::string::npos &&
          lines[i][lines[i].find_first_not_of(' ', key.size())] == '=') {
        lines[i] = line;
        replaced = true;
      }
    }
    if (!replaced) {
      bool has_section = false;
      for (const std::string& l : lines) has_section |= l == "[network]";
      if (!has_section) {
        lines.push_back("[network]");
        section_end = lines.size();
      }
      // With lines "[network]", "outcome = ok", "[other]", "x = 1", setting interface=ppp0 puts
      // "interface = ppp0" at index 2, just before "[other]".
      lines.insert(lines.begin() + static_cast<ptrdiff_t>(section_end), line);
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Loading the new file checks it, so a value the loader rejects ends with a usage exit and the
  // old text back in place.
  platform::NetworkSettings settings;
  std::string error;
  if (!platform::LoadNetworkSettings(&settings, &error)) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << old_text;
    Fail(context, kExitUsage, error + " (network.ini left as it was)");
  }
}

// A named connection gets the status whether or not its process lives; without a name only
// connections whose process lives get it, and a failed target is reported while the rest are still
// tried.
void Send(CommandContext& context, uint32_t status, const std::string& connection) {
  std::vector<std::string> targets;
  if (!connection.empty()) {
    targets.push_back(connection);
  } else {
    std::vector<platform::ConnectionEntry> connections;
    platform::ListConnections(&connections);
    for (const platform::ConnectionEntry& c : connections) {
      if (c.owner_lives) targets.push_back(c.name);
    }
    if (targets.empty()) {
      Fail(context, kExitFailed, "no data connection is live");
      return;
    }
  }
  for (const std::string& target : targets) {
    platform::Result r = platform::SendConnectionStatus(target, status);
    if (!platform::Ok(r)) {
      Fail(context, kExitFailed, "connection " + target + ": " + platform::ResultName(r));
    }
  }
}

// No words means list; every action checks its word count, so "list x" or a bare "set" ends in the
// usage message.
void Net(CommandContext& context, const NetOptions& o) {
  if (!UseHandset(context)) return;
  const std::vector<std::string>& w = o.words;
  std::string action = w.empty() ? "list" : w[0];
  struct Named {
    const char* action;
    uint32_t status;
  };
  // Named shorthands for the status values the header lists; "send" takes any number.
  static constexpr Named kNamed[] = {
      {"connect", 0x10}, {"suspend", 0x11}, {"drop", 0x20}, {"cancel", 0x22}, {"fail", 0x21}};
  if (action == "list" && w.size() <= 1) {
    List(context);
    return;
  }
  if (action == "set" && w.size() >= 2) {
    Set(context, std::vector<std::string>(w.begin() + 1, w.end()));
    return;
  }
  if (action == "send" && (w.size() == 2 || w.size() == 3)) {
    uint32_t status = 0;
    // A STATUS that ParseNumber rejects stops with a usage exit before any connection is touched.
    if (!ParseNumber(w[1], &status)) {
      Fail(context, kExitUsage, "STATUS is a number (decimal or 0x hex)");
      return;
    }
    Send(context, status, w.size() == 3 ? w[2] : "");
    return;
  }
  // A named action takes at most one CONNECTION, and an empty one means every live connection.
  for (const Named& n : kNamed) {
    if (action == n.action && w.size() <= 2) {
      Send(context, n.status, w.size() == 2 ? w[1] : "");
      return;
    }
  }
  Fail(context, kExitUsage,
       "net takes: list | set KEY=VALUE... | send STATUS [CONNECTION] | "
       "connect|suspend|drop|cancel|fail [CONNECTION]");
}

}  // namespace

void AddNetCommand(CLI::App& app, CommandContext& context) {
  auto o = std::make_shared<NetOptions>();
  CLI::App* cmd = app.add_subcommand(
      "net",
      "see and drive the handset's connection manager: list, set, send, connect, "
      "suspend, drop, cancel, fail");
  cmd->add_option("ACTION", o->words,
                  "list | set KEY=VALUE... | send STATUS [CONNECTION] | "
                  "connect|suspend|drop|cancel|fail [CONNECTION]");
  cmd->callback([&context, o] { Net(context, *o); });
}

}  // namespace handsetctl
