#include "tools/pcsync/upload_resume.h"

#include <cstdio>
#include <filesystem>

#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/progress.h"

namespace pcsync {

std::optional<uint64_t> BytesOnHandset(SyncClient& client, const ContentRef& file) {
  const auto payload = DescriptorPayload(file);
  if (!payload) return 0;
  const auto reply = client.Call(kFileInfoCommand, *payload);
  if (!reply) return std::nullopt;
  const auto info = reply->ok() ? ReadFileInfo(reply->payload) : std::nullopt;
  return info && info->size > 0 ? static_cast<uint64_t>(info->size) : 0;
}

int RunResumedUploads(const CommonOptions& options, const UploadPlan& plan) {
  InterruptGuard guard;
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) return code;
  int code = kExitOk;
  for (const std::string& file : plan.files) {
    const std::string local_name = std::filesystem::path(file).filename().string();
    UploadBegin begin = plan.begin;
    if (begin.category.empty()) begin.category = DefaultCategoryFor(local_name);
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(file, ec);
    if (ec || !ToHandsetText(local_name, &begin.name)) {
      std::fprintf(stderr, "error: %s: cannot be read or named on the handset\n", file.c_str());
      code = code == kExitOk ? kExitUsage : code;
      continue;
    }
    const auto there = BytesOnHandset(client, {begin.storage_index, begin.category, begin.name});
    if (!there) return CloseSession(options, &client, ReportClientError(client));
    if (*there >= size) {
      std::printf("%s: already on the handset (%llu bytes)\n", local_name.c_str(),
                  static_cast<unsigned long long>(*there));
      continue;
    }
    begin.resume = *there > 0;
    Progress progress(local_name, size);
    progress.Advance(*there);
    const UploadOutcome outcome = UploadFile(client, file, begin, false, *there, &progress);
    progress.Finish(outcome.result == UploadResult::kDone ? "done" : outcome.message);
    if (outcome.result == UploadResult::kInterrupted)
      return CloseSession(options, &client, kExitInterrupted);
    if (outcome.result == UploadResult::kConnection) {
      return CloseSession(options, &client, ReportClientError(client));
    }
    if (outcome.result == UploadResult::kRefused) {
      std::fprintf(stderr, "%s: refused: %s (status %d)\n", local_name.c_str(),
                   outcome.message.c_str(), outcome.status);
      code = kExitFailureStatus;
    } else if (outcome.result != UploadResult::kDone) {
      std::fprintf(stderr, "error: %s: %s\n", file.c_str(), outcome.message.c_str());
      code = kExitUsage;
    }
  }
  return CloseSession(options, &client, code);
}

}  // namespace pcsync
