/*
 * Installs the portal's Set-Cookie value into the handset's cookie store. PortalCookieUrl picks
 * the page the cookies belong to, and InstallPortalCookie first clears the ID cookie for that
 * page, then sets the value's tokens one by one.
 */
#include "runocm/cookie_install.h"

#include <vector>

#include "platform/cookie_store.h"
#include "platform/debug.h"
#include "runocm/portal_answer.h"

namespace runocm {

std::u16string PortalCookieUrl(std::u16string_view value, std::u16string_view server_host) {
  std::optional<std::u16string> domain = CookieDomain(SplitCookieTokens(value));
  std::u16string url = u"http://";
  url += domain ? std::u16string_view(*domain) : server_host;
  if (url.size() > kMaxCookieUrlUnits) url.resize(kMaxCookieUrlUnits);
  return url;
}

size_t InstallPortalCookie(std::u16string_view value, std::u16string_view server_host) {
  const std::u16string url = PortalCookieUrl(value, server_host);
  // Empties the portal's ID cookie, whatever the value then sets.
  platform::SetInternetCookie(url, u"RUNO_ID=;");
  size_t installed = 0;
  for (const std::u16string& token : SplitCookieTokens(value)) {
    platform::Result result = platform::SetInternetCookie(url, token);
    if (result != platform::Result::kOk) {
      platform::DebugPrint(
          "RUNOCM: the cookie store refused a cookie text (%s); the rest of the "
          "value is not installed",
          platform::ResultName(result));
      // Later tokens are skipped, so the count covers only the tokens before the refusal: "A=1;
      // Secure; B=2" answers 1.
      break;
    }
    ++installed;
  }
  return installed;
}

}  // namespace runocm
