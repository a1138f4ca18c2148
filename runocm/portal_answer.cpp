/*
 * Reads and writes the portal authorisation exchange. It builds the HTTP/1.0 request, takes the
 * status code from the answer, and finds header values by searching for markers with letter case
 * ignored. It collects every Set-Cookie value in order and looks for the version only after the
 * last cookie. It also splits a cookie value into tokens to pick out its domain. Offsets into the
 * raw answer tie FindSetCookies to FindVersion; nothing is shared between calls.
 */
#include "runocm/portal_answer.h"

#include <algorithm>

namespace runocm {
namespace {

template <typename Char>
Char Lower(Char c) {
  // Only ASCII A to Z are folded; every other unit, non-ASCII letters included, compares as it is.
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

// Offset of `needle` in `text` with ASCII letter case ignored, or npos.
template <typename Char>
size_t FindIgnoringCase(std::basic_string_view<Char> text, std::basic_string_view<Char> needle) {
  auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                        [](Char a, Char b) { return Lower(a) == Lower(b); });
  // std::search returns begin for an empty needle and end for a miss. The empty check therefore
  // makes an empty needle match at 0, even in an empty text.
  return at == text.end() && !needle.empty() ? std::basic_string_view<Char>::npos
                                             : static_cast<size_t>(at - text.begin());
}

// White space as the C library's isspace knows it in the C locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Strip(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Semicolon, space and newline split tokens; tab and CR stay inside a token.
bool IsCookieSeparator(char16_t c) { return c == u';' || c == u' ' || c == u'\n'; }

}  // namespace

std::string ComposeAuthRequest(std::string_view host, std::string_view user_agent) {
  std::string request = "GET http://";
  request += host;
  request += "/ HTTP/1.0\r\nUser-Agent: ";
  request += user_agent.substr(0, kMaxUserAgentBytes);
  request += "\r\n\r\n";
  return request;
}

// Reads the three bytes after the first blank the way atoi would: leading white space, an optional
// sign, then digits. For "HTTP/1.0 200 OK" the blank is at 8 and the result is 200. An answer with
// no blank, or non-digits there, gives 0.
int GetStatusCode(std::string_view answer) {
  size_t blank = answer.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view code = answer.substr(blank + 1, 3);
  size_t i = 0;
  while (i < code.size() && IsSpace(code[i])) ++i;
  bool negative = false;
  if (i < code.size() && (code[i] == '+' || code[i] == '-')) negative = code[i++] == '-';
  int value = 0;
  for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i)
    value = value * 10 + code[i] - '0';
  return negative ? -value : value;
}

std::optional<HeaderValue> FindHeader(std::string_view answer, std::string_view marker) {
  size_t at = FindIgnoringCase(answer, marker);
  if (at == std::string_view::npos) return std::nullopt;
  HeaderValue header;
  // value_at is the offset in `answer` just after the marker, taken before any stripping.
  header.value_at = at + marker.size();
  std::string_view rest = answer.substr(header.value_at);
  // A value without a CR before the end of what was read runs to that end.
  rest = rest.substr(0, std::min(rest.find('\r'), kMaxHeaderValueBytes));
  header.value = std::string(Strip(rest));
  return header;
}

std::vector<HeaderValue> FindSetCookies(std::string_view answer) {
  std::vector<HeaderValue> cookies;
  size_t base = 0;
  // Each search resumes at the previous value's start, past its marker, and the found offset is
  // moved back into whole-answer terms.
  while (auto found = FindHeader(answer.substr(base), kSetCookieMarker)) {
    found->value_at += base;
    base = found->value_at;
    cookies.push_back(std::move(*found));
  }
  return cookies;
}

std::optional<std::string> FindVersion(std::string_view answer) {
  std::vector<HeaderValue> cookies = FindSetCookies(answer);
  // Without cookies the version is looked for from the start of the answer.
  size_t from = cookies.empty() ? 0 : cookies.back().value_at;
  // The value is taken from the blank that ends the marker; stripping removes that blank.
  std::optional<HeaderValue> version = FindHeader(answer.substr(from), kVersionMarker);
  if (!version) return std::nullopt;
  return version->value;
}

std::vector<std::u16string> SplitCookieTokens(std::u16string_view value) {
  std::vector<std::u16string> tokens;
  size_t i = 0;
  // At most kMaxCookieTokens tokens are kept, and runs of separators are skipped. For example,
  // u"a=1; domain=.x" splits into u"a=1" and u"domain=.x".
  while (i < value.size() && tokens.size() < kMaxCookieTokens) {
    while (i < value.size() && IsCookieSeparator(value[i])) ++i;
    size_t start = i;
    while (i < value.size() && !IsCookieSeparator(value[i])) ++i;
    if (i > start) tokens.emplace_back(value.substr(start, i - start));
  }
  return tokens;
}

// The last token that contains "domain=", in any case, wins, and its text after that marker
// becomes the domain; with no such token the result is empty. For example, u"Domain=.x" gives
// u".x".
std::optional<std::u16string> CookieDomain(const std::vector<std::u16string>& tokens) {
  constexpr std::u16string_view kDomain = u"domain=";
  std::optional<std::u16string> domain;
  for (const std::u16string& token : tokens) {
    size_t at = FindIgnoringCase(std::u16string_view(token), kDomain);
    if (at != std::u16string_view::npos) domain = token.substr(at + kDomain.size());
  }
  return domain;
}

}  // namespace runocm
