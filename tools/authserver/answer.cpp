/*
 * Turns an AnswerPlan into bytes: the raw bytes as given, or else an HTTP/1.0 status line, the
 * cookies, the VER line, the extra headers, a blank line and body_bytes of 'x'. Escaped makes
 * received bytes printable.
 */
#include "tools/authserver/answer.h"

#include <cstdio>

namespace authserver {

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Portal Status";
  }
}

std::string ComposeAnswer(const AnswerPlan& plan) {
  // has_raw, not raw's emptiness, picks this path, so an empty raw answer sends no bytes.
  if (plan.has_raw) return plan.raw;
  std::string answer =
      "HTTP/1.0 " + std::to_string(plan.status) + " " + ReasonPhrase(plan.status) + "\r\n";
  for (const std::string& cookie : plan.cookies) answer += "Set-Cookie: " + cookie + "\r\n";
  if (!plan.version.empty()) answer += "VER: " + plan.version + "\r\n";
  for (const std::string& header : plan.headers) answer += header + "\r\n";
  answer += "\r\n";
  answer.append(plan.body_bytes, 'x');
  return answer;
}

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      // A real line break follows the escape so that each request line prints on its own line.
      out += "\\n\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace authserver
