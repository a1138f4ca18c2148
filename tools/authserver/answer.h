// What the local authorisation server answers: the plan a person or a test asks for on the
// command line, and the exact bytes that come of it. The server stands in for the carrier's
// portal gateway on TCP port 7060; it is a tool beside the handset, not part of it.
#pragma once

#include <string>
#include <vector>

namespace authserver {

enum class Mode {
  kAnswer,  // send the answer, then close
  kClose,   // read the request, close without a byte
  kReset,   // read the request, reset the connection
  kSilent,  // read the request, never answer; keep the connection until the client goes
};

struct AnswerPlan {
  Mode mode = Mode::kAnswer;
  int status = 200;
  std::vector<std::string> cookies;  // one "Set-Cookie: " header each, in order
  std::string version;               // a "VER: " header after the cookies; empty: none
  std::vector<std::string> headers;  // further header lines as given, after those
  size_t body_bytes = 0;             // that many bytes of body after the blank line
  std::string raw;                   // when set: exactly these bytes instead of the above
  bool has_raw = false;
};

// "OK", "Found", ... for the statuses people try; a neutral phrase for the rest.
const char* ReasonPhrase(int status);

// The bytes of the answer (mode kAnswer).
std::string ComposeAnswer(const AnswerPlan& plan);

// Text with CR, LF, tabs and bytes outside printable ASCII written as escapes (\r, \n, \t, \xNN),
// a line break kept after each \n, for printing a request as it came.
std::string Escaped(const std::string& bytes);

}  // namespace authserver
