// The internet layer's cookie store: one file of the handset, HANDSET_ROOT/cookies.txt, in the
// Netscape cookie-file format that curl (-b/-c) and wget (--load-cookies) read and write:
//
//   domain <TAB> subdomains <TAB> path <TAB> secure <TAB> expiry <TAB> name <TAB> value
//
// (subdomains and secure TRUE/FALSE, expiry in seconds since 1970 UTC, 0 for a cookie that lasts
// the session; "#HttpOnly_" before the domain of an HTTP-only cookie). Session cookies are kept in
// the file too, so every process of the handset and a curl run beside it see them. Names and
// values are bytes in the handset's code page, as they travel in HTTP headers.
//
// Every change is one locked read-modify-write (a mutex of this process and an exclusive flock on
// run/cookies.lock), written to a file beside cookies.txt and renamed over it, so the handset's
// processes share the store and a reader never sees half a file. Lines the store does not
// understand are kept as they are. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

struct InternetCookie {
  std::string domain;  // lower case; a leading "." when subdomains share it
  bool subdomains = false;
  std::string path = "/";
  bool secure = false;
  bool http_only = false;
  int64_t expires = 0;  // seconds since 1970 UTC; 0: the session's
  std::string name;
  std::string value;
};

// HandsetRoot() + "/cookies.txt".
std::string CookieFile();

// Sets one cookie from its text for the page at `url`, as a Set-Cookie header would:
// "NAME=VALUE" optionally followed by "; attribute" parts (Path, Domain, Expires, Max-Age,
// Secure, HttpOnly). The cookie replaces one of the same name, domain and path; one that has
// already expired removes it. Refused as a cookie store refuses them (kInvalid, nothing stored):
// a URL that is not http:// or https:// with a host, a text without "=" or with nothing before
// it, a Domain the URL's host is not part of, control characters, text that the code page cannot
// carry. kTooLong: name and value over 4096 bytes.
Result SetInternetCookie(std::u16string_view url, std::u16string_view text);

// Every cookie in the file, in file order, without the expired ones. kNotFound when the handset
// has no cookie file yet (and *cookies is empty).
Result ReadInternetCookies(std::vector<InternetCookie>* cookies);

}  // namespace platform
