// The bytes of one authorisation exchange with the portal's authorisation server (TCP 7060): the
// HTTP/1.0 request the library sends, and the readers of the answer it gets back (status code,
// header values found by name, the tokens of a Set-Cookie value). The request and the answer share
// one buffer of kAuthBufferSize bytes, so every reader works on at most that many bytes. Pure
// functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runocm {

inline constexpr uint16_t kAuthPort = 7060;
// The request and the answer share this buffer; the answer ends in a NUL inside it.
inline constexpr size_t kAuthBufferSize = 1024;
// The user-agent text goes into the request as at most this many bytes of the code page.
inline constexpr size_t kMaxUserAgentBytes = 255;
// A header value longer than this is cut here.
inline constexpr size_t kMaxHeaderValueBytes = 1023;
// Tokens of one Set-Cookie value past this count are not installed.
inline constexpr size_t kMaxCookieTokens = 15;

// Headers are found by this text, letter case ignored: a line that starts with the name and has
// exactly one blank after the colon.
inline constexpr std::string_view kSetCookieMarker = "\nSet-Cookie: ";
inline constexpr std::string_view kVersionMarker = "\nVER: ";

// "GET http://HOST/ HTTP/1.0", CR LF, "User-Agent: " and the user-agent bytes (cut at
// kMaxUserAgentBytes), CR LF, and the empty line.
std::string ComposeAuthRequest(std::string_view host, std::string_view user_agent);

// The status code: the first three characters after the first blank of the answer, read as a
// decimal number the way the C library's atoi reads them (so "HTTP/1.0 200 OK" gives 200). An
// answer without a blank gives 0.
int GetStatusCode(std::string_view answer);

struct HeaderValue {
  std::string value;    // from the end of the marker to the next CR (or the end of the answer),
                        // cut at kMaxHeaderValueBytes, without white space at either end
  size_t value_at = 0;  // offset in the answer where the value begins (just past the marker)
};

// The first header whose marker (e.g. kSetCookieMarker) occurs in `answer`, letter case ignored.
std::optional<HeaderValue> FindHeader(std::string_view answer, std::string_view marker);

// Every Set-Cookie value of the answer, in order: each search starts at the previous value.
std::vector<HeaderValue> FindSetCookies(std::string_view answer);

// The version text of a "VER: " header in what follows the last Set-Cookie value (or in the whole
// answer when it sets no cookie). A VER header before the last cookie is therefore not seen.
std::optional<std::string> FindVersion(std::string_view answer);

// A Set-Cookie value split at every ";", blank and LF, without empty tokens; at most
// kMaxCookieTokens tokens, the rest dropped.
std::vector<std::u16string> SplitCookieTokens(std::u16string_view value);

// The text after "domain=" (letter case ignored) of the last token that has it; none when no
// token has it.
std::optional<std::u16string> CookieDomain(const std::vector<std::u16string>& tokens);

}  // namespace runocm
