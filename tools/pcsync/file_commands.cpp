#include "tools/pcsync/file_commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace pcsync {

void AddContentOptions(CLI::App* command, ContentRef* file, const std::string& prefix) {
  command->add_option("--" + prefix + "category", file->category, "content category")
      ->capture_default_str();
  command
      ->add_option("--" + prefix + "storage", file->storage_index,
                   "0 internal storage, 1 storage card")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
}

std::string HandsetTextOrExit(const std::string& utf8, const char* what) {
  std::string text;
  if (!ToHandsetText(utf8, &text)) {
    std::fprintf(stderr, "error: the %s cannot be written in the handset's code page\n", what);
    throw CLI::RuntimeError(kExitUsage);
  }
  return text;
}

std::vector<uint8_t> DescriptorPayloadOrExit(const ContentRef& file) {
  ContentRef handset_file = file;
  handset_file.name = HandsetTextOrExit(file.name, "name");
  auto payload = DescriptorPayload(handset_file);
  if (!payload) {
    std::fprintf(stderr, "error: the category or the name is too long\n");
    throw CLI::RuntimeError(kExitUsage);
  }
  return *payload;
}

void RunSingleRequest(const CommonOptions& options, uint16_t command,
                      const std::vector<uint8_t>& payload,
                      const std::function<int(const Reply&)>& report) {
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) throw CLI::RuntimeError(code);
  const std::optional<Reply> reply = client.Call(command, payload);
  const int code = reply ? report(*reply) : ReportClientError(client);
  if (int closed = CloseSession(options, &client, code); closed != kExitOk) {
    throw CLI::RuntimeError(closed);
  }
}

int ReportStatus(const CommonOptions& options, const Reply& reply) {
  if (options.json) {
    std::printf("{\"ok\": %s, \"status\": %d}\n", reply.ok() ? "true" : "false", reply.status);
  } else if (reply.ok()) {
    std::printf("ok\n");
  } else {
    std::fprintf(stderr, "failed: status %d\n", reply.status);
  }
  return reply.ok() ? kExitOk : kExitFailureStatus;
}

int ReportSize(const CommonOptions& options, const Reply& reply, const char* what) {
  const auto bytes = ReadSizeAnswer(reply.payload);
  if (options.json) {
    std::printf("{\"ok\": %s, \"status\": %d, \"bytes\": %d}\n", reply.ok() ? "true" : "false",
                reply.status, bytes.value_or(0));
  } else if (reply.ok() && bytes) {
    std::printf("%d\n", *bytes);
  } else {
    std::fprintf(stderr, "failed: status %d (%s %d)\n", reply.status, what, bytes.value_or(0));
  }
  return reply.ok() ? kExitOk : kExitFailureStatus;
}

}  // namespace pcsync
