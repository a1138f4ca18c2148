/*
 * Tests the cookie store against a temporary handset root, setting cookies through a helper that
 * converts UTF-8 to UTF-16 and then checking both the raw file text and the parsed list. The cases
 * cover how texts become file lines, refusals that leave the file byte for byte as it was,
 * replacement order and expiry, keeping lines the store does not parse, writes from several forked
 * processes, and curl sending the stored cookies to a loopback server that records its request.
 */
#include "platform/cookie_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/socket.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

std::u16string U16(const std::string& utf8) {
  std::u16string out;
  Utf8ToUtf16(utf8, &out);
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CookieStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHandsetRoot(handset_.root());
    ReloadDevice();
  }

  Result Set(const std::string& url, const std::string& text) {
    return SetInternetCookie(U16(url), U16(text));
  }

  std::vector<InternetCookie> All() {
    std::vector<InternetCookie> cookies;
    // The result is ignored; a missing file leaves the vector empty.
    ReadInternetCookies(&cookies);
    return cookies;
  }

  testsupport::TempHandset handset_;
};

TEST_F(CookieStoreTest, CookieTextsBecomeFileLines) {
  struct Case {
    const char* url;
    const char* text;
    const char* line;  // the line the file gains
  };
  // All cases write into one file. "path=/" and "domain=.example.com" name cookies called path and
  // domain, because only parts after the first ';' are attributes.
  const Case cases[] = {
      {"http://portal.example.com", "RUNO_ID=;",
       "portal.example.com\tFALSE\t/\tFALSE\t0\tRUNO_ID\t"},
      {"http://portal.example.com/a/b.html?x=/y", "SID = abc ",
       "portal.example.com\tFALSE\t/a\tFALSE\t0\tSID\tabc"},
      {"HTTP://User@Portal.Example.COM:7060", "path=/",
       "portal.example.com\tFALSE\t/\tFALSE\t0\tpath\t/"},
      {"http://portal.example.com", "domain=.example.com",
       "portal.example.com\tFALSE\t/\tFALSE\t0\tdomain\t.example.com"},
      {"https://x.example.com", "ID=1; Domain=.Example.com; Path=/p; Secure; HttpOnly",
       "#HttpOnly_.example.com\tTRUE\t/p\tTRUE\t0\tID\t1"},
      {"http://127.7.0.2:7060/", "token=a=b", "127.7.0.2\tFALSE\t/\tFALSE\t0\ttoken\ta=b"},
      // The portal's cookies go to "http://" and the text of its domain attribute.
      {"http://.Example.com", "RUNO_ID=7", ".example.com\tTRUE\t/\tFALSE\t0\tRUNO_ID\t7"},
      {"http://portal.example.com", "dated=1; expires=Fri, 01 Jan 2100 00:00:00 GMT",
       "portal.example.com\tFALSE\t/\tFALSE\t4102444800\tdated\t1"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Set(c.url, c.text), Result::kOk) << c.url << " " << c.text;
    // Searched with a '\n' on both sides so the whole line must match, not just part of one.
    EXPECT_NE(ReadAll(CookieFile()).find(std::string("\n") + c.line + "\n"), std::string::npos)
        << c.text << "\n"
        << ReadAll(CookieFile());
  }
  EXPECT_TRUE(ReadAll(CookieFile()).starts_with("# Netscape HTTP Cookie File\n"));
  // No case replaces another: the two RUNO_ID cookies differ in domain ("portal.example.com" and
  // ".example.com"), so every case adds one.
  EXPECT_EQ(All().size(), std::size(cases));
}

TEST_F(CookieStoreTest, RefusesWhatACookieStoreRefuses) {
  ASSERT_EQ(Set("http://portal.example.com", "keep=1"), Result::kOk);
  const std::string before = ReadAll(CookieFile());
  struct Case {
    const char* url;
    std::string text;
    Result expected;
  };
  // "xample.com" ends the host but not at a '.', and "  =abc" has an empty name after trimming.
  const Case cases[] = {
      {"http://portal.example.com", "=abc", Result::kInvalid},
      {"http://portal.example.com", "  =abc", Result::kInvalid},
      {"http://portal.example.com", "novalue", Result::kInvalid},
      {"http://portal.example.com", "", Result::kInvalid},
      {"http://portal.example.com", "a=b\nc=d", Result::kInvalid},
      {"http://portal.example.com", "a=b; domain=other.com", Result::kInvalid},
      {"http://portal.example.com", "a=b; domain=xample.com", Result::kInvalid},
      {"http://", "a=b", Result::kInvalid},
      {"http:///path", "a=b", Result::kInvalid},
      {"http://../", "a=b", Result::kInvalid},
      {"http://:7060/", "a=b", Result::kInvalid},
      {"portal.example.com", "a=b", Result::kInvalid},
      {"ftp://portal.example.com", "a=b", Result::kInvalid},
      {"http://bad host", "a=b", Result::kInvalid},
      {"http://portal.example.com", "big=" + std::string(5000, 'x'), Result::kTooLong},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Set(c.url, c.text), c.expected) << c.url << " [" << c.text << "]";
  }
  // Every refusal must leave the file exactly as it was before.
  EXPECT_EQ(ReadAll(CookieFile()), before);
}

TEST_F(CookieStoreTest, ReplacesAndExpires) {
  const std::string url = "http://portal.example.com";
  ASSERT_EQ(Set(url, "A=1"), Result::kOk);
  ASSERT_EQ(Set(url, "B=1"), Result::kOk);
  // Replaces A=1 at its position, so A stays ahead of B.
  ASSERT_EQ(Set(url, "A=2"), Result::kOk);
  ASSERT_EQ(Set(url, "A=other; path=/other"), Result::kOk);
  std::vector<InternetCookie> cookies = All();
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[0].name + "=" + cookies[0].value, "A=2") << "replaced where it stood";
  EXPECT_EQ(cookies[1].name, "B");
  EXPECT_EQ(cookies[2].path, "/other");

  // Max-Age=0 becomes expiry 1 and the 1970 date also becomes 1; both are past, so A at "/" and B
  // are removed.
  ASSERT_EQ(Set(url, "A=; Max-Age=0"), Result::kOk);
  ASSERT_EQ(Set(url, "B=; expires=Thu, 01-Jan-1970 00:00:01 GMT"), Result::kOk);
  ASSERT_EQ(Set(url, "C=3; Max-Age=3600"), Result::kOk);
  ASSERT_EQ(Set(url, "D=4; Max-Age=9223372036854775807"), Result::kOk);
  cookies = All();
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[0].path, "/other");
  EXPECT_EQ(cookies[1].name, "C");
  EXPECT_GT(cookies[1].expires, static_cast<int64_t>(time(nullptr)));
  // Max-Age INT64_MAX is clamped rather than added to the current time.
  EXPECT_EQ(cookies[2].expires, INT64_MAX) << "a lifetime past the clock's end";
}

TEST_F(CookieStoreTest, KeepsLinesItDoesNotUnderstandAndReadsCurlFiles) {
  // The "gone" cookie's expiry of 1 is past, so reading skips it and the next write drops it.
  std::ofstream(CookieFile()) << "# Netscape HTTP Cookie File\n"
                                 "# written by hand\n"
                                 "\n"
                                 "a line curl would skip\n"
                                 ".example.com\tTRUE\t/\tFALSE\t4102444800\tlong\tlived\n"
                                 "#HttpOnly_example.com\tFALSE\t/\tTRUE\t0\thidden\tx\n"
                                 "example.com\tFALSE\t/\tFALSE\t1\tgone\tlong ago\n";
  std::vector<InternetCookie> cookies = All();
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0].domain, ".example.com");
  EXPECT_TRUE(cookies[0].subdomains);
  EXPECT_TRUE(cookies[1].http_only);
  EXPECT_TRUE(cookies[1].secure);

  // Writing keeps the comments, blank line and unparsed line in place while dropping the expired
  // cookie.
  ASSERT_EQ(Set("http://example.com", "new=1"), Result::kOk);
  const std::string text = ReadAll(CookieFile());
  EXPECT_NE(text.find("# written by hand\n\na line curl would skip\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("long ago"), std::string::npos) << "an expired cookie is dropped";
  EXPECT_EQ(All().size(), 3u);
}

TEST_F(CookieStoreTest, ProcessesShareTheStoreWithoutLosingACookie) {
  constexpr int kProcesses = 6;
  constexpr int kCookies = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, each Set takes the locks as a separate process would.
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kCookies; ++i) {
        std::string text = "p" + std::to_string(p) + "c" + std::to_string(i) + "=v";
        ok = ok && Set("http://portal.example.com", text) == Result::kOk;
      }
      // _exit skips the exit handlers and destructors the child inherited from the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 6 processes times 15 distinct names gives 90: any lost update would leave fewer.
  EXPECT_EQ(All().size(), static_cast<size_t>(kProcesses * kCookies));
  for (const auto& entry : fs::directory_iterator(handset_.root())) {
    // Every temporary file must have been renamed or removed.
    EXPECT_FALSE(entry.path().filename().string().starts_with("cookies.txt.tmp")) << entry.path();
  }
}

// A one-request HTTP server on a loopback address that keeps what it was sent.
class RecordingServer {
 public:
  // Listens on the fixed port 7060 that the test URL names, on the test's own loopback address.
  explicit RecordingServer(const std::string& address) {
    ok_ = OpenTcpListener(address, 7060, 4, &listener_) == Result::kOk;
    if (ok_) thread_ = std::thread([this] { Serve(); });
  }
  ~RecordingServer() {
    // Shutting the listener down lets a pending accept return, so the join cannot hang.
    listener_.ShutDown();
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return ok_; }
  // What the client sent, once the server has answered it.
  std::string TakeRequest() {
    // Joining first ensures request_ is read only after the serving thread has finished with it.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void Serve() {
    Socket connection;
    if (AcceptConnection(listener_, 10000, &connection) != Result::kOk) return;
    uint8_t chunk[4096];
    // Reads until the blank line that ends the headers, or 64 KiB.
    while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < 65536) {
      if (WaitReadable(connection, 10000) != WaitResult::kReadable) return;
      ptrdiff_t n = Receive(connection, chunk);
      if (n <= 0) return;
      request_.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
    }
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
    SendAll(connection, std::span(reinterpret_cast<const uint8_t*>(answer.data()), answer.size()));
  }

  Socket listener_;
  std::thread thread_;
  bool ok_ = false;
  std::string request_;
};

TEST_F(CookieStoreTest, CurlSendsTheInstalledCookies) {
  // The server's name is made to resolve to the test's own loopback address.
  const std::string address = testsupport::UniqueLoopbackAddress();
  const std::string url = "http://portal.example.com:7060/";
  // The second Set replaces this empty RUNO_ID, so only RUNO_ID=12345 may be sent.
  ASSERT_EQ(Set(url, "RUNO_ID=;"), Result::kOk);
  ASSERT_EQ(Set(url, "RUNO_ID=12345"), Result::kOk);
  ASSERT_EQ(Set(url, "path=/"), Result::kOk);
  // Domain-wide for example.com, so it goes to portal.example.com too; the example.org cookie must
  // not be sent.
  ASSERT_EQ(Set("http://.example.com", "WIDE=1"), Result::kOk);
  ASSERT_EQ(Set("http://elsewhere.example.org", "other=1"), Result::kOk);

  std::string request;
  {
    RecordingServer server(address);
    ASSERT_TRUE(server.ok());
    std::string command =
        "curl -s -m 20 -o /dev/null --resolve portal.example.com:7060:" + address + " -b '" +
        CookieFile() + "' " + url;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    request = server.TakeRequest();
  }
  size_t at = request.find("\r\nCookie: ");
  ASSERT_NE(at, std::string::npos) << request;
  // 10 is the length of "\r\nCookie: ".
  at += 10;
  std::string cookies = request.substr(at, request.find("\r\n", at) - at);
  std::vector<std::string> sent;
  std::istringstream pairs(cookies);
  for (std::string pair; std::getline(pairs, pair, ';');) {
    sent.push_back(pair.substr(pair.find_first_not_of(' ')));
  }
  // Sorted because the test does not rely on the order curl sends the cookies in.
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"RUNO_ID=12345", "WIDE=1", "path=/"})) << request;
}

}  // namespace
}  // namespace platform
