// Hands one Set-Cookie value of the portal's answer to the handset's internet layer (the cookie
// store of platform/cookie_store.h): the portal's ID cookie is emptied first, then every token of
// the value is set as a cookie text of its own for the page the value names. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runocm {

// A page URL longer than this many units is cut here.
inline constexpr size_t kMaxCookieUrlUnits = 255;

// The page the cookies are set for: "http://" and the text after "domain=" of the value's last
// token that has one; without such a token, "http://" and `server_host`, the host the answer
// came from. Cut at kMaxCookieUrlUnits.
std::u16string PortalCookieUrl(std::u16string_view value, std::u16string_view server_host);

// Sets "RUNO_ID=;" (its outcome ignored), then each token of `value` in order, attribute tokens
// such as "domain=..." included, until the cookie store refuses one; the tokens after a refused
// one are not set. Answers how many tokens were set.
size_t InstallPortalCookie(std::u16string_view value, std::u16string_view server_host);

}  // namespace runocm
