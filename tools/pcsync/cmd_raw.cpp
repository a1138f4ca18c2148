/*
 * Registers `raw`, which sends one command code with a hex payload over a bare session and prints
 * the reply's command, length, status and payload as hex. The disconnect command is handled
 * separately because it gets no reply.
 */
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/pcsync/common_options.h"
#include "tools/pcsync/output.h"

namespace pcsync {
namespace {

// "0A 0b0c" and "0a0b0c" alike; false on an odd digit count or a non-hex character.
bool ParseHex(const std::string& text, std::vector<uint8_t>* bytes) {
  // Spaces and colons are skipped. For example, "0A:0b 0c" collects the digits "0A0b0c" and
  // appends the bytes 0x0A, 0x0B, 0x0C.
  std::string digits;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  // Checked only after all digits are collected, so "0 A B" counts as three digits and fails.
  // Empty text passes and yields no bytes.
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    // Bytes are appended, so the caller's vector should start empty.
    bytes->push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// Two lowercase digits per byte with no separators, for example {0x0A, 0xFF} becomes "0aff". The
// buffer holds two digits plus the terminator.
std::string ToHex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

struct RawArguments {
  // The code is range-checked to 0..0xFFFF on the command line before it reaches this field.
  uint16_t command = 0;
  std::string payload_hex;
};

int RunRaw(const CommonOptions& options, const RawArguments& args) {
  std::vector<uint8_t> payload;
  // The payload is checked before any session is opened, so bad hex never touches the connection.
  if (!ParseHex(args.payload_hex, &payload)) {
    PrintError("HEX-PAYLOAD is not hexadecimal bytes");
    return kExitUsage;
  }
  SyncClient client;
  if (int code = OpenSession(options, &client, SessionUse::kBare); code != kExitOk) return code;
  // Disconnect goes through `Goodbye` instead of `Call`, since no reply will come to wait for.
  if (args.command == wire::kCommandDisconnect) {
    // No reply: the agent ends the session.
    if (!client.Goodbye()) return CloseSession(options, &client, ReportClientError(client));
    if (JsonOutput()) {
      JsonObject j;
      j["ok"] = true;
      j["closed"] = true;
      PrintJson(j);
    } else {
      std::printf("closed\n");
    }
    return CloseSession(options, &client, kExitOk);
  }
  auto reply = client.Call(args.command, payload);
  if (!reply) {
    // A client error of the usage kind exits as a usage error, and any other failure without a
    // reply counts as a connection error.
    int code = client.error_kind() == ClientError::kUsage ? kExitUsage : kExitConnection;
    PrintError(client.error());
    return CloseSession(options, &client, code);
  }
  const std::string hex = ToHex(reply->payload);
  if (JsonOutput()) {
    JsonObject j = StatusJson(args.command, reply->status);
    j["command"] = reply->command;
    j["length"] = reply->length;
    j["payload_size"] = reply->payload.size();
    j["payload"] = hex;
    PrintJson(j);
  } else {
    std::printf("command 0x%04x\nlength %u\nstatus %d\npayload %zu %s\n", reply->command,
                reply->length, reply->status, reply->payload.size(), hex.c_str());
  }
  // The exit code follows the reply's status, and the session is closed on every path after it
  // opened.
  return CloseSession(options, &client, reply->ok() ? kExitOk : kExitFailureStatus);
}

}  // namespace

void AddRawCommand(CLI::App& app, CommonOptions& options) {
  auto args = std::make_shared<RawArguments>();
  CLI::App* raw = app.add_subcommand(
      "raw", "Send one request and print the reply's header fields and payload as hex");
  raw->add_option("CODE", args->command, "command code (decimal or 0x hex)")
      ->required()
      ->check(CLI::Range(0, 0xFFFF));
  raw->add_option("HEX-PAYLOAD", args->payload_hex, "request payload as hex bytes");
  raw->footer(
      "The session holds this one request: the identity query 0x201 that other commands send "
      "first is not sent, so the handset knows no storage card folder.");
  raw->callback([&options, args] {
    if (int code = RunRaw(options, *args); code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
