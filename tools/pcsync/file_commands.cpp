/*
 * Code shared by the file commands. Option helpers fill a ContentRef from the command line. The
 * OrExit helpers turn bad input into CLI::RuntimeError(kExitUsage). RunSingleRequest wraps one
 * request in its own session and hands the reply to a report function, which prints the answer and
 * chooses the exit code.
 */
#include "tools/pcsync/file_commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "tools/pcsync/output.h"
#include "tools/pcsync/status_meaning.h"

namespace pcsync {
namespace {

void PrintRefusal(const Reply& reply, const std::string& subject) {
  std::fprintf(stderr, "%s: %s (status %d)\n", subject.c_str(),
               StatusMeaning(reply.command, reply.status).c_str(), reply.status);
}

}  // namespace

void AddContentOptions(CLI::App* command, ContentRef* file, const std::string& prefix) {
  // capture_default_str shows the category's default value in the help text.
  command->add_option("--" + prefix + "category", file->category, "content category")
      ->capture_default_str();
  AddStorageOption(command, &file->storage_index, "--" + prefix + "storage");
}

std::string HandsetTextOrExit(const std::string& utf8, const char* what) {
  std::string text;
  if (!ToHandsetText(utf8, &text)) {
    PrintError(std::string("the ") + what + " cannot be written in the handset's code page");
    // Exits by throwing, so the caller never gets back an unconverted text.
    throw CLI::RuntimeError(kExitUsage);
  }
  return text;
}

std::vector<uint8_t> DescriptorPayloadOrExit(const ContentRef& file) {
  ContentRef handset_file = file;
  // Only the name is converted; the category goes in as typed.
  handset_file.name = HandsetTextOrExit(file.name, "name");
  auto payload = DescriptorPayload(handset_file);
  if (!payload) {
    PrintError("the category or the name is too long");
    throw CLI::RuntimeError(kExitUsage);
  }
  return *payload;
}

std::string DescribeContent(const ContentRef& file) {
  return file.name + " on storage " + std::to_string(file.storage_index) + " (" + file.category +
         ")";
}

void RunSingleRequest(const CommonOptions& options, uint16_t command,
                      const std::vector<uint8_t>& payload,
                      const std::function<int(const Reply&)>& report) {
  SyncClient client;
  // When opening fails there is no session to close, so the error is thrown at once without
  // calling CloseSession.
  if (int code = OpenSession(options, &client); code != kExitOk) throw CLI::RuntimeError(code);
  std::optional<Reply> reply = client.Call(command, payload);
  // The reply does not come back with the command set, and the report functions need it for
  // StatusMeaning and for ReportSize's empty-file check.
  if (reply) reply->command = command;
  const int code = reply ? report(*reply) : ReportClientError(client);
  // CloseSession keeps the report's code, or turns kExitOk into kExitConnection when the goodbye
  // fails. Any code other than kExitOk leaves through an exception.
  if (int closed = CloseSession(options, &client, code); closed != kExitOk) {
    throw CLI::RuntimeError(closed);
  }
}

int ReportStatus(const Reply& reply, const std::string& subject) {
  if (JsonOutput()) {
    JsonObject j = StatusJson(reply.command, reply.status);
    j["subject"] = subject;
    PrintJson(j);
  } else if (reply.ok()) {
    std::printf("ok\n");
  } else {
    PrintRefusal(reply, subject);
  }
  return reply.ok() ? kExitOk : kExitFailureStatus;
}

int ReportSize(const Reply& reply, const std::string& subject) {
  const std::optional<int32_t> bytes = ReadSizeAnswer(reply.payload);
  // The size query answers -20 for an empty file as for a missing one; the size tells them
  // apart (0 for the empty file, -8 for the missing one).
  const bool empty_file =
      reply.command == wire::kCommandFileSize && reply.status == -20 && bytes && *bytes == 0;
  // A successful status is not enough on its own: the answer also needs a readable size.
  const bool ok = (reply.ok() && bytes) || empty_file;
  if (JsonOutput()) {
    JsonObject j = StatusJson(reply.command, reply.status);
    j["ok"] = ok;
    // Replaces the status's usual meaning, which would describe -20 as a failure.
    if (empty_file) j["meaning"] = "the file is empty";
    j["subject"] = subject;
    if (ok) j["bytes"] = *bytes;
    PrintJson(j);
  } else if (ok) {
    std::printf("%d\n", *bytes);
  } else {
    PrintRefusal(reply, subject);
  }
  return ok ? kExitOk : kExitFailureStatus;
}

}  // namespace pcsync
