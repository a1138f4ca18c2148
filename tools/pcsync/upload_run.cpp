#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tools/pcsync/content_requests.h"
#include "tools/pcsync/file_upload.h"
#include "tools/pcsync/interrupt_guard.h"
#include "tools/pcsync/progress.h"
#include "tools/pcsync/upload_commands.h"

namespace pcsync {
namespace {

// The exit code that ranks highest wins when files fail in different ways.
int Worse(int code, int other) {
  auto rank = [](int c) {
    switch (c) {
      case kExitOk:
        return 0;
      case kExitFailureStatus:
        return 1;
      case kExitUsage:
        return 2;
      default:
        return 3;
    }
  };
  return rank(other) > rank(code) ? other : code;
}

std::string Describe(const UploadOutcome& outcome) {
  if (outcome.result == UploadResult::kRefused) {
    return "refused: " + outcome.message + " (status " + std::to_string(outcome.status) + ")";
  }
  return outcome.message.empty() ? "done" : outcome.message;
}

}  // namespace

int RunUploads(const CommonOptions& options, const UploadPlan& plan) {
  InterruptGuard guard;
  SyncClient client;
  if (int code = OpenSession(options, &client); code != kExitOk) return code;
  int code = kExitOk;
  nlohmann::json results = nlohmann::json::array();
  bool first = true;
  for (const std::string& file : plan.files) {
    std::string local_name = std::filesystem::path(file).filename().string();
    UploadBegin begin = plan.begin;
    begin.new_install_list = plan.new_list_once && first;
    first = false;
    if (begin.category.empty()) begin.category = DefaultCategoryFor(local_name);
    UploadOutcome outcome;
    if (!ToHandsetText(local_name, &begin.name)) {
      outcome.result = UploadResult::kUsage;
      outcome.message = "the name has characters the handset's code page cannot hold";
    } else {
      std::error_code ec;
      uint64_t size = std::filesystem::file_size(file, ec);
      Progress progress(local_name, ec ? 0 : size);
      outcome = UploadFile(client, file, begin, plan.folder_form, 0, &progress);
      progress.Finish(Describe(outcome));
    }
    results.push_back({{"file", file},
                       {"ok", outcome.result == UploadResult::kDone},
                       {"status", outcome.result == UploadResult::kRefused ? outcome.status : -1},
                       {"bytes", outcome.sent},
                       {"message", Describe(outcome)}});
    if (outcome.result == UploadResult::kUsage || outcome.result == UploadResult::kLocalFile) {
      std::fprintf(stderr, "error: %s: %s\n", file.c_str(), outcome.message.c_str());
    }
    switch (outcome.result) {
      case UploadResult::kDone:
        break;
      case UploadResult::kRefused:
        code = Worse(code, kExitFailureStatus);
        break;
      case UploadResult::kLocalFile:
      case UploadResult::kUsage:
        code = Worse(code, kExitUsage);
        break;
      case UploadResult::kInterrupted:
        code = kExitInterrupted;
        break;
      case UploadResult::kConnection:
        code = ReportClientError(client);
        break;
    }
    if (code == kExitInterrupted || code == kExitConnection) break;
  }
  if (options.json) std::printf("%s\n", results.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return CloseSession(options, &client, code);
}

}  // namespace pcsync
