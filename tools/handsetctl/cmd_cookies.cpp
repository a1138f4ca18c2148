// handsetctl cookies: the cookies of the handset's internet layer, from its cookie file
// (Netscape format; curl -b FILE and wget --load-cookies FILE send them).
#include <cstdio>
#include <ctime>

#include "platform/code_page.h"
#include "platform/cookie_store.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// Names and values are bytes of the handset's code page; shown as UTF-8 where they convert.
std::string Shown(const std::string& bytes) {
  std::u16string wide;
  std::string utf8;
  if (platform::MultiByteToUtf16(bytes, &wide) == platform::Result::kOk &&
      platform::Utf16ToUtf8(wide, &utf8) == platform::Result::kOk) {
    return utf8;
  }
  return bytes;
}

std::string Expiry(int64_t expires) {
  if (expires == 0) return "session";
  time_t when = static_cast<time_t>(expires);
  struct tm tm = {};
  char text[32];
  if (gmtime_r(&when, &tm) == nullptr || strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) == 0)
    return std::to_string(expires);
  return std::string(text) + " UTC";
}

void List(CommandContext& context) {
  if (!UseHandset(context)) return;
  std::vector<platform::InternetCookie> cookies;
  platform::Result r = platform::ReadInternetCookies(&cookies);
  if (r != platform::Result::kOk && r != platform::Result::kNotFound) {
    Fail(context, kExitFailed,
         platform::CookieFile() + ": cannot be read: " + platform::ResultName(r));
    return;
  }
  std::printf("%s: %zu cookie%s\n", platform::CookieFile().c_str(), cookies.size(),
              cookies.size() == 1 ? "" : "s");
  for (const platform::InternetCookie& c : cookies) {
    std::string flags;
    if (c.secure) flags += " secure";
    if (c.http_only) flags += " httponly";
    std::printf("  %s%s  %s  %s=%s  (%s%s)\n", c.domain.c_str(), c.subdomains ? " +sub" : "",
                c.path.c_str(), Shown(c.name).c_str(), Shown(c.value).c_str(),
                Expiry(c.expires).c_str(), flags.c_str());
  }
}

}  // namespace

void AddCookiesCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd = app.add_subcommand(
      "cookies", "list the cookies of the handset's internet layer (its Netscape cookie file)");
  cmd->callback([&context] { List(context); });
}

}  // namespace handsetctl
