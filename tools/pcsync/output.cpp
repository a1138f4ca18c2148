/*
 * Keeps the output mode and the last error in file-local state so that a failing --json run still
 * ends with a document. PrintJson records that one went out, and PrintError and RememberError keep
 * the message. FinishOutput, given the exit code last, prints the failure document only when
 * nothing was printed.
 */
#include "tools/pcsync/output.h"

#include <cstdio>

#include "tools/pcsync/status_meaning.h"

namespace pcsync {
namespace {

bool g_json = false;
bool g_printed = false;
std::string g_last_error;

}  // namespace

void SetJsonOutput(bool json) { g_json = json; }
bool JsonOutput() { return g_json; }

void PrintJson(const JsonObject& document) {
  // The replace handler swaps invalid UTF-8 for a replacement character instead of throwing while
  // dumping.
  const std::string text = document.dump(2, ' ', false, JsonObject::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  g_printed = true;
}

void PrintError(const std::string& message) {
  std::fprintf(stderr, "error: %s\n", message.c_str());
  g_last_error = message;
}

void RememberError(const std::string& message) { g_last_error = message; }

void FinishOutput(int exit_code) {
  if (!g_json || g_printed) return;
  if (exit_code == 0 && g_last_error.empty()) return;
  JsonObject document;
  document["ok"] = false;
  document["error"] = g_last_error.empty() ? "failed" : g_last_error;
  document["exit_code"] = exit_code;
  PrintJson(document);
}

JsonObject StatusJson(uint16_t command, int16_t status) {
  JsonObject j;
  j["ok"] = status == -1;
  j["status"] = status;
  j["meaning"] = StatusMeaning(command, status);
  return j;
}

}  // namespace pcsync
