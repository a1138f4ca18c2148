// What every pcsync command shares: where the agent is, how to reach it, and the exit codes a
// script relies on. Each command lives in its own cmd_<name>.cpp with one Add<Name>Command
// function that main.cpp calls.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pcsync/device_records.h"
#include "tools/pcsync/sync_client.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace pcsync {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailureStatus = 1,  // the handset answered a failure status
  kExitUsage = 2,
  kExitConnection = 3,  // no connection, no handshake, or the connection broke
};

struct CommonOptions {
  std::string host = "127.0.0.1";
  uint16_t port = kDefaultPort;
  std::string handset;  // --handset DIR: start DeviceAgent there and connect to it
  bool json = false;
  bool verbose = false;  // the agent started for --handset prints its debug lines
  std::string self;      // argv[0]
};

// The global options on `app` (--host, --port, --handset, --json, --verbose); they are taken
// before or after the subcommand alike. Call before adding the subcommands.
void AddCommonOptions(CLI::App& app, CommonOptions& options);

// Adds `name` (--storage) taking 0 (internal storage) or 1 (storage card), refusing any other
// value with a message that says so.
CLI::Option* AddStorageOption(CLI::App* command, int* storage,
                              const std::string& name = "--storage");

// What a session is for. A session that touches content asks the handset who it is (0x201)
// before anything else, as the music manager does: until then the handset does not know its
// model, and without the model it knows no folder on the storage card.
enum class SessionUse {
  kContent,
  kBare,  // nothing but the greeting (ping, raw)
};

// Connects and greets as the options say (starting the agent first for --handset), then for
// kContent reads the identity record into *identity (when given). On failure prints the reason
// to stderr and returns kExitConnection (kExitFailureStatus when the handset refused the
// identity query); else kExitOk.
int OpenSession(const CommonOptions& options, SyncClient* client,
                SessionUse use = SessionUse::kContent, DeviceIdentity* identity = nullptr);

// Says goodbye and, for --handset, waits for the agent to end. Returns `code`, or
// kExitConnection when the goodbye failed and `code` was kExitOk.
int CloseSession(const CommonOptions& options, SyncClient* client, int code);

// Prints "error: MESSAGE" for a client failure and returns kExitConnection.
int ReportClientError(const SyncClient& client);

void AddPingCommand(CLI::App& app, CommonOptions& options);
void AddRawCommand(CLI::App& app, CommonOptions& options);
void AddInfoCommand(CLI::App& app, CommonOptions& options);

}  // namespace pcsync
