// How pcsync tells what happened. A person reads standard output and the "error: ..." lines on
// standard error. A script (--json) reads exactly one JSON document on standard output, also
// when the command failed: every result and every failure goes out in one style, with "ok",
// and a handset status together with what it means. One thread.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace pcsync {

using JsonObject = nlohmann::ordered_json;

void SetJsonOutput(bool json);
bool JsonOutput();

// Prints `document` on standard output (indented, with a line feed) and remembers that the run
// has printed its document.
void PrintJson(const JsonObject& document);

// "error: MESSAGE" on standard error; the message is kept for the closing JSON document.
void PrintError(const std::string& message);

// Keeps `message` for the closing JSON document without printing it (it went out already).
void RememberError(const std::string& message);

// At the end of the run: with --json, when nothing was printed, one document that tells the
// failure: {"ok": false, "error": the last message, "exit_code": N}.
void FinishOutput(int exit_code);

// {"ok": status == -1, "status": N, "meaning": ...} for an answer to `command`.
JsonObject StatusJson(uint16_t command, int16_t status);

}  // namespace pcsync
