/*
 * Keeps the handset's cookies in a Netscape-format file under the handset root. SetInternetCookie
 * converts the UTF-16 URL and text to code-page bytes, parses the URL into host and default path,
 * and turns the text into an InternetCookie with its expiry, all before any lock is taken. It then
 * holds a CookieLock (an in-process mutex plus an exclusive flock), reads every line, drops
 * expired cookies, replaces the one with the same domain, path and name in place, and writes the
 * result to a temporary file renamed over cookies.txt. ReadInternetCookies takes the same mutex
 * with a shared flock and returns the unexpired cookies in file order; lines that do not parse as
 * cookies are carried through as text.
 */
#include "platform/cookie_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/code_page.h"
#include "platform/errno_result.h"
#include "platform/handset_root.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr std::string_view kFileName = "cookies.txt";
// Any directory entry starting with this prefix counts as a leftover and is deleted by
// RemoveStaleTemporaries.
constexpr std::string_view kTempPrefix = "cookies.txt.tmp-";
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
// The limit applies to name and value together, after trimming.
constexpr size_t kMaxNameAndValue = 4096;
constexpr std::string_view kHeader =
    "# Netscape HTTP Cookie File\n"
    "# The emulated handset's internet cookies; curl -b and wget --load-cookies read this file.\n";

// Serializes this process's threads around the file for as long as a CookieLock lives, readers
// included.
std::mutex g_cookie_mutex;
// Together with the pid, gives each temporary file a name no other write in this or another
// process uses.
std::atomic<unsigned> g_temp_counter{0};

// Members are built in declaration order, so the mutex is taken when the object is constructed,
// before Acquire, and stays held even if Acquire fails. They are destroyed in reverse, so the
// flock is released before the mutex.
class CookieLock {
 public:
  Result Acquire(const std::string& root, int how) {
    // An empty root means no handset, reported as kNotFound.
    if (root.empty()) return Result::kNotFound;
    std::string run = root + "/run";
    // EEXIST is tolerated because run usually exists already.
    if (mkdir(run.c_str(), 0755) != 0 && errno != EEXIST) return ResultFromErrno(errno);
    fd_.Reset(open((run + "/cookies.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd_.valid()) return ResultFromErrno(errno);
    // flock blocks until the lock is granted; a signal interrupting the wait only restarts it.
    while (flock(fd_.get(), how) != 0) {
      if (errno != EINTR) return ResultFromErrno(errno);
    }
    return Result::kOk;
  }

 private:
  std::lock_guard<std::mutex> in_process_{g_cookie_mutex};
  UniqueFd fd_;  // closing it releases the flock
};

// Lowers ASCII letters only; every other byte, including multibyte code-page bytes, is kept as it
// is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Strips only spaces and tabs.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Url {
  std::string host;  // lower case, without port, user or leading dots
  std::string path;  // the default cookie path of the page
  bool https = false;
  bool domain_wide = false;  // written as ".example.com": a cookie for the whole domain
};

bool ParseUrl(std::string_view url, Url* parsed) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, scheme_end);
  if (SameIgnoringCase(scheme, "https")) {
    parsed->https = true;
  } else if (!SameIgnoringCase(scheme, "http")) {
    return false;
  }
  std::string_view rest = url.substr(scheme_end + 3);
  // The authority ends at the first '/', '?' or '#', so a '/' inside the query does not count.
  size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view path =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority.substr(0, authority.find(':'));
  // "http://.example.com" names the domain rather than one host, as a Domain attribute does.
  while (host.starts_with('.')) {
    host.remove_prefix(1);
    parsed->domain_wide = true;
  }
  if (host.empty()) return false;
  // Only letters, digits, '-', '.' and '_' are allowed, so "bad host" and an empty host before a
  // port are refused.
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  parsed->host = LowerCase(host);
  // The default path: the page's folder.
  path = path.substr(0, path.find_first_of("?#"));
  size_t last_slash = path.rfind('/');
  // A path that is empty, does not start with '/', or has its last slash first becomes "/".
  parsed->path = path.empty() || path[0] != '/' || last_slash == 0
                     ? std::string("/")
                     : std::string(path.substr(0, last_slash));
  return true;
}

// A host matches its own domain or any domain it ends with at a '.' boundary: "x.example.com"
// matches "example.com", but "portal.example.com" does not match "xample.com", since the byte
// before is 'e'.
bool DomainMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// Parses an Expires date in the forms servers send.
std::optional<int64_t> ParseHttpDate(std::string_view text) {
  const std::string date(Trim(text));
  for (const char* format : {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S",
                             "%a, %d-%b-%y %H:%M:%S", "%a %b %d %H:%M:%S %Y"}) {
    struct tm tm = {};
    const char* end = strptime(date.c_str(), format, &tm);
    // 0 in the file means a session cookie: a date at or before 1970 is simply past.
    if (end != nullptr) return std::max<int64_t>(1, static_cast<int64_t>(timegm(&tm)));
  }
  return std::nullopt;
}

// The cookie that `text` sets for `url`; *expired when it asks to be removed.
Result ParseCookieText(std::string_view text, const Url& url, int64_t now, InternetCookie* cookie,
                       bool* expired) {
  // Tab is the only control character allowed; any other, such as a newline, refuses the whole
  // text.
  for (char c : text) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return Result::kInvalid;
  }
  // The pair ends at the first ';' and splits at its first '=', so "token=a=b" gives value "a=b"
  // and "RUNO_ID=;" gives an empty value.
  size_t pair_end = text.find(';');
  std::string_view pair = text.substr(0, pair_end);
  size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return Result::kInvalid;
  std::string_view name = Trim(pair.substr(0, equals));
  std::string_view value = Trim(pair.substr(equals + 1));
  // "  =abc" trims to an empty name and is refused.
  if (name.empty()) return Result::kInvalid;
  if (name.size() + value.size() > kMaxNameAndValue) return Result::kTooLong;
  cookie->name = name;
  cookie->value = value;
  // Defaults come from the URL: a host written with a leading dot sets a domain-wide cookie,
  // otherwise the exact host and the page's folder.
  cookie->domain = url.domain_wide ? "." + url.host : url.host;
  cookie->subdomains = url.domain_wide;
  cookie->path = url.path;
  cookie->secure = false;
  cookie->http_only = false;
  cookie->expires = 0;
  std::optional<int64_t> max_age;
  std::string_view attributes =
      pair_end == std::string_view::npos ? std::string_view() : text.substr(pair_end + 1);
  while (!attributes.empty()) {
    size_t end = attributes.find(';');
    std::string_view attribute = attributes.substr(0, end);
    attributes = end == std::string_view::npos ? std::string_view() : attributes.substr(end + 1);
    size_t eq = attribute.find('=');
    std::string_view key = Trim(attribute.substr(0, eq));
    std::string_view arg =
        eq == std::string_view::npos ? std::string_view() : Trim(attribute.substr(eq + 1));
    // Unknown attributes are ignored; a Domain that the URL's host is not part of refuses the
    // whole cookie, while an empty one is skipped.
    if (SameIgnoringCase(key, "domain")) {
      while (arg.starts_with('.')) arg.remove_prefix(1);
      if (arg.empty()) continue;
      std::string domain = LowerCase(arg);
      if (!DomainMatches(url.host, domain)) return Result::kInvalid;
      cookie->domain = "." + domain;
      cookie->subdomains = true;
    } else if (SameIgnoringCase(key, "path")) {
      // A Path not starting with '/' leaves the default.
      if (arg.starts_with('/')) cookie->path = arg;
    } else if (SameIgnoringCase(key, "expires")) {
      // An Expires that matches no format is ignored, and the cookie stays a session cookie.
      if (std::optional<int64_t> when = ParseHttpDate(arg)) cookie->expires = *when;
    } else if (SameIgnoringCase(key, "max-age")) {
      int64_t seconds = 0;
      auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), seconds);
      // Only a whole decimal number is taken; anything else leaves Max-Age unset.
      if (ec == std::errc() && ptr == arg.data() + arg.size()) max_age = seconds;
    } else if (SameIgnoringCase(key, "secure")) {
      cookie->secure = true;
    } else if (SameIgnoringCase(key, "httponly")) {
      cookie->http_only = true;
    }
  }
  // Applied after all attributes, so Max-Age wins over Expires whatever their order.
  if (max_age) {
    // A server's Max-Age may be any number: a lifetime past the clock's end lasts until then.
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    // Example: Max-Age=0 gives 1, already past; Max-Age=9223372036854775807 would overflow now +
    // max_age, so it becomes INT64_MAX.
    cookie->expires = *max_age <= 0 ? 1 : (*max_age > kLast - now ? kLast : now + *max_age);
  }
  *expired = cookie->expires != 0 && cookie->expires <= now;
  return Result::kOk;
}

// One line of the file: a cookie, or a line kept as it is (comments, blank, unknown).
struct Line {
  std::optional<InternetCookie> cookie;
  std::string text;
};

// The HttpOnly prefix is checked before the '#' comment rule, since it also starts with '#'.
std::optional<InternetCookie> ParseLine(std::string_view line) {
  InternetCookie cookie;
  if (line.starts_with(kHttpOnlyPrefix)) {
    cookie.http_only = true;
    line.remove_prefix(kHttpOnlyPrefix.size());
  } else if (line.empty() || line.starts_with('#')) {
    return std::nullopt;
  }
  std::string_view fields[7];
  // Exactly six tabs are required: a missing one, or a seventh (such as a tab in the value), makes
  // the line a non-cookie.
  for (int i = 0; i < 7; ++i) {
    size_t tab = line.find('\t');
    if ((tab == std::string_view::npos) != (i == 6)) return std::nullopt;
    fields[i] = line.substr(0, tab);
    if (tab != std::string_view::npos) line.remove_prefix(tab + 1);
  }
  cookie.domain = fields[0];
  // Only the exact text "TRUE" counts as true; any other text is false.
  cookie.subdomains = fields[1] == "TRUE";
  cookie.path = fields[2];
  cookie.secure = fields[3] == "TRUE";
  auto [ptr, ec] =
      std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), cookie.expires);
  // The expiry must be a whole decimal number, or the line is kept as text only.
  if (ec != std::errc() || ptr != fields[4].data() + fields[4].size()) return std::nullopt;
  cookie.name = fields[5];
  cookie.value = fields[6];
  if (cookie.domain.empty()) return std::nullopt;
  return cookie;
}

// Produces the seven tab-separated fields that ParseLine reads back.
std::string FormatLine(const InternetCookie& c) {
  return (c.http_only ? std::string(kHttpOnlyPrefix) : std::string()) + c.domain + "\t" +
         (c.subdomains ? "TRUE" : "FALSE") + "\t" + c.path + "\t" + (c.secure ? "TRUE" : "FALSE") +
         "\t" + std::to_string(c.expires) + "\t" + c.name + "\t" + c.value;
}

// Reads the whole file before splitting it. A failed open returns whatever ResultFromErrno maps
// its errno to; SetInternetCookie treats kNotFound as an empty file.
Result ReadLines(const std::string& path, std::vector<Line>* lines) {
  lines->clear();
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return ResultFromErrno(errno);
  std::string text;
  char chunk[16384];
  for (;;) {
    ssize_t n = read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ResultFromErrno(errno);
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  std::string_view rest = text;
  // A final '\n' adds no empty line, because the loop stops once nothing is left.
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // A '\r' before '\n' is dropped, so the rewritten file ends its lines with '\n' only.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines->push_back(Line{ParseLine(line), std::string(line)});
  }
  return Result::kOk;
}

// Loops because write may take only part of the text.
Result WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ResultFromErrno(errno);
    text.remove_prefix(static_cast<size_t>(n));
  }
  return Result::kOk;
}

// Only a writer creates temporary files, and only under the exclusive lock: any found by the
// lock's holder were left by a writer that died.
void RemoveStaleTemporaries(const std::string& root) {
  DIR* dir = opendir(root.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(kTempPrefix)) {
      // Called by SetInternetCookie just before writing, while it holds the exclusive lock.
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

Result ReplaceFile(const std::string& root, const std::string& text) {
  const std::string target = root + "/" + std::string(kFileName);
  const std::string temp = root + "/" + std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
                           std::to_string(g_temp_counter++);
  // O_EXCL refuses to reuse an existing name instead of writing into another writer's file.
  UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) return ResultFromErrno(errno);
  Result r = WriteAll(fd.get(), text);
  // The data reaches the disk before the rename makes it visible as cookies.txt.
  if (r == Result::kOk && fsync(fd.get()) != 0) r = ResultFromErrno(errno);
  fd.Reset();
  if (r == Result::kOk && rename(temp.c_str(), target.c_str()) != 0) r = ResultFromErrno(errno);
  // On any failure the temporary is removed and cookies.txt is left as it was.
  if (r != Result::kOk) unlink(temp.c_str());
  return r;
}

}  // namespace

std::string CookieFile() { return HandsetRoot() + "/" + std::string(kFileName); }

Result SetInternetCookie(std::u16string_view url_text, std::u16string_view cookie_text) {
  std::string url_bytes, text;
  if (Utf16ToMultiByte(url_text, &url_bytes) != Result::kOk ||
      Utf16ToMultiByte(cookie_text, &text) != Result::kOk) {
    return Result::kInvalid;
  }
  Url url;
  // The URL and cookie are parsed before the lock is taken, so a refused cookie never touches the
  // file.
  if (!ParseUrl(url_bytes, &url)) return Result::kInvalid;
  const int64_t now = static_cast<int64_t>(time(nullptr));
  InternetCookie cookie;
  bool expired = false;
  Result r = ParseCookieText(text, url, now, &cookie, &expired);
  if (r != Result::kOk) return r;

  const std::string root = HandsetRoot();
  CookieLock lock;
  r = lock.Acquire(root, LOCK_EX);
  if (r != Result::kOk) return r;
  std::vector<Line> lines;
  r = ReadLines(CookieFile(), &lines);
  if (r == Result::kNotFound) {
    lines.clear();
  } else if (r != Result::kOk) {
    return r;
  }
  std::string out;
  // The header is written only when the file is missing or empty.
  if (lines.empty()) out = kHeader;
  bool placed = false;
  for (const Line& line : lines) {
    if (!line.cookie) {
      out += line.text + "\n";
      continue;
    }
    const InternetCookie& old = *line.cookie;
    // Expired cookies are dropped whenever the file is rewritten.
    if (old.expires != 0 && old.expires <= now) continue;
    // Plain byte comparison: "example.com" and ".example.com" are different domains here, and
    // names differ by case.
    if (old.domain == cookie.domain && old.path == cookie.path && old.name == cookie.name) {
      // The first match is replaced where it stood and later duplicates are dropped; an expired
      // new cookie removes every match.
      if (!expired && !placed) out += FormatLine(cookie) + "\n";
      placed = true;
      continue;
    }
    out += line.text + "\n";
  }
  // No match: the new cookie goes at the end.
  if (!expired && !placed) out += FormatLine(cookie) + "\n";
  RemoveStaleTemporaries(root);
  return ReplaceFile(root, out);
}

Result ReadInternetCookies(std::vector<InternetCookie>* cookies) {
  cookies->clear();
  CookieLock lock;
  // Readers share the flock across processes, but the in-process mutex still serializes threads of
  // this process.
  Result r = lock.Acquire(HandsetRoot(), LOCK_SH);
  if (r != Result::kOk) return r;
  std::vector<Line> lines;
  r = ReadLines(CookieFile(), &lines);
  // On any read failure, including a missing file, the vector stays empty.
  if (r != Result::kOk) return r;
  const int64_t now = static_cast<int64_t>(time(nullptr));
  for (const Line& line : lines) {
    if (line.cookie && (line.cookie->expires == 0 || line.cookie->expires > now)) {
      cookies->push_back(*line.cookie);
    }
  }
  return Result::kOk;
}

}  // namespace platform
