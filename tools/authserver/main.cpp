// authserver: a local stand-in for the carrier's portal authorisation gateway, for people and
// tests. It listens on ADDRESS:7060, reads each HTTP request up to its blank line, prints it (and
// appends its exact bytes to a file when asked), and answers as the options say: a status with
// Set-Cookie and VER headers, any raw bytes, nothing at all, a reset, slowly, or at length.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/authserver/answer.h"

namespace authserver {
namespace {

// A client that goes quiet is polled in 200 ms slices until this many milliseconds pass, so it
// waits up to 50 slices; SendBytes uses the same limit for a client that stops reading.
constexpr int kWaitMs = 10000;             // a client that sends nothing more for this long
// The read loop checks the size before each recv, so a request can end up to one 4096-byte chunk
// past this: at 65535 bytes one more full chunk gives 69631.
constexpr size_t kMaxRequest = 64 * 1024;  // is answered with what it sent

// Raised by the signal handler, read by every connection's thread.
std::atomic<bool> g_stop{false};
// The handler only stores the atomic flag; every loop polls in 200 ms slices and rechecks it, so
// threads notice a stop within about that long.
void OnStopSignal(int) { g_stop = true; }

// Filled by the command line in main (with the raw file's bytes put into plan) before Run, then
// read without change by every connection's thread through a reference.
struct Options {
  std::string address = "127.0.0.1";
  uint16_t port = 7060;
  AnswerPlan plan;
  std::string mode = "answer";
  std::string raw_file;
  std::string record_file;
  int trickle_ms = 0;
  int count = 0;
  bool quiet = false;
};

// Serialises both stdout writes and appends to the record file, so the text and bytes of
// concurrent connections never interleave.
std::mutex g_output_mutex;

void Say(const Options& o, const std::string& text) {
  if (o.quiet) return;
  std::lock_guard lock(g_output_mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Waits until `fd` is ready for `events`, the stop flag is raised, or `timeout_ms` passes.
bool WaitReady(int fd, short events, int timeout_ms) {
  // waited grows by 200 on each slice, whether it timed out or was cut short by EINTR, so 10000 ms
  // means at most 50 polls; it gives false on timeout, stop or any other poll error.
  for (int waited = 0; waited < timeout_ms && !g_stop; waited += 200) {
    pollfd p{fd, events, 0};
    int rc = poll(&p, 1, 200);
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
  return false;
}

// Returns whatever has arrived when the blank line is seen, the size limit is hit, the client
// closes or goes quiet, or a stop is raised, so a partial request is still printed and answered;
// bytes after the blank line in the same chunk are kept.
std::string ReadRequest(int fd) {
  std::string request;
  char chunk[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequest) {
    if (!WaitReady(fd, POLLIN, kWaitMs)) break;
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    request.append(chunk, static_cast<size_t>(n));
  }
  return request;
}

// A client that stops reading holds the answer kWaitMs at the most, and never past a stop.
bool SendBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitReady(fd, POLLOUT, kWaitMs)) {
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// With trickle_ms set, each byte is its own send followed by a sleep, so a 200-byte answer at 50
// ms takes about 10 s; the loop stops at the first failed send or a stop.
std::string Answer(const Options& o, int fd) {
  const std::string answer = ComposeAnswer(o.plan);
  bool sent = true;
  if (o.trickle_ms <= 0) {
    sent = SendBytes(fd, answer.data(), answer.size());
  } else {
    for (size_t i = 0; i < answer.size() && sent && !g_stop; ++i) {
      sent = SendBytes(fd, &answer[i], 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(o.trickle_ms));
    }
  }
  // Sends the FIN once the answer is out, so the client sees the answer end while the socket stays
  // open until Serve closes it.
  shutdown(fd, SHUT_WR);
  std::string status = o.plan.has_raw ? "the raw answer" : std::to_string(o.plan.status);
  return (sent ? "answered " : "the client left during the answer ") + status + " (" +
         std::to_string(answer.size()) + " bytes)\n";
}

// Holds the connection without a byte until the client closes it or the server stops.
void HoldSilently(int fd) {
  char chunk[4096];
  while (!g_stop) {
    pollfd p{fd, POLLIN, 0};
    int rc = poll(&p, 1, 200);
    if (rc < 0 && errno != EINTR) return;
    if (rc > 0 && recv(fd, chunk, sizeof chunk, 0) <= 0) return;
  }
}

// Runs on its own thread for each connection: every mode first reads, records and prints the
// request, then acts, and the descriptor is closed at the end in every case.
void Serve(const Options& o, Mode mode, int fd, int number, const std::string& peer) {
  std::string request = ReadRequest(fd);
  if (!o.record_file.empty()) {
    std::lock_guard lock(g_output_mutex);
    std::ofstream(o.record_file, std::ios::binary | std::ios::app) << request;
  }
  Say(o, "request " + std::to_string(number) + " from " + peer + ", " +
             std::to_string(request.size()) + " bytes:\n" + Escaped(request) + "\n");
  switch (mode) {
    case Mode::kAnswer:
      Say(o, Answer(o, fd));
      break;
    // Nothing is sent; the close at the end gives the client an ordinary FIN.
    case Mode::kClose:
      Say(o, "closed without an answer\n");
      break;
    case Mode::kReset: {
      // Linger on with a zero timeout makes the close at the end drop any unsent data and send an
      // RST in place of a FIN.
      linger hard{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      Say(o, "reset the connection\n");
      break;
    }
    case Mode::kSilent:
      Say(o, "holding the connection without an answer\n");
      HoldSilently(fd);
      Say(o, "the silent connection " + std::to_string(number) + " ended\n");
      break;
  }
  close(fd);
}

// Prints the reason and returns -1 for an address that is not dotted IPv4 or a failed socket, bind
// or listen; SO_REUSEADDR lets a new run bind the port right after an earlier one closed.
int OpenListener(const Options& o) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(o.port);
  if (inet_pton(AF_INET, o.address.c_str(), &at.sin_addr) != 1) {
    std::fprintf(stderr, "authserver: %s is not an IPv4 address\n", o.address.c_str());
    return -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 16) != 0) {
    std::fprintf(stderr, "authserver: cannot listen on %s:%u: %s\n", o.address.c_str(), o.port,
                 std::strerror(errno));
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Accepts in 200 ms poll slices and gives each connection its own thread; it returns only after
// every thread has been joined, silent ones included, which end on a stop or when their client
// leaves.
int Run(const Options& o, Mode mode) {
  int listener = OpenListener(o);
  if (listener < 0) return 1;
  Say(o, "authserver: listening on " + o.address + ":" + std::to_string(o.port) + "\n");
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Connection> connections;
  int served = 0;
  // count limits accepted connections: with --count 3 the loop leaves after the third accept, yet
  // that connection is still served before the join below.
  while (!g_stop && (o.count == 0 || served < o.count)) {
    pollfd p{listener, POLLIN, 0};
    int rc = poll(&p, 1, 200);
    // A timeout or an EINTR from a signal only rechecks the loop condition.
    if (rc <= 0) continue;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // "?" stays as the host if inet_ntop fails.
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    std::string peer = std::string(host) + ":" + std::to_string(ntohs(from.sin_port));
    ++served;
    // Connections that have ended are joined as new ones come, so a server that runs for long
    // holds threads only for the connections still open.
    std::erase_if(connections, [](Connection& c) {
      if (!c.done->load()) return false;
      c.thread.join();
      return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    // o is captured by reference because main's Options outlives Run; fd, the number and peer are
    // copied, and done is shared so the sweep above can tell a finished thread from a running one
    // without blocking.
    connections.push_back(Connection{std::thread([&o, mode, fd, served, peer, done] {
                                       Serve(o, mode, fd, served, peer);
                                       *done = true;
                                     }),
                                     done});
  }
  // The listener is closed before the joins, so new clients are refused while the open connections
  // finish.
  close(listener);
  for (Connection& c : connections) c.thread.join();
  return 0;
}

}  // namespace
}  // namespace authserver

int main(int argc, char** argv) {
  using authserver::Mode;
  authserver::Options o;
  CLI::App app{
      "authserver: a local stand-in for the portal's authorisation server (HTTP on TCP 7060).\n"
      "Prints every request it gets; answers as the options say."};
  app.add_option("--address", o.address, "the IPv4 address to listen on")->capture_default_str();
  app.add_option("--port", o.port, "the TCP port")->capture_default_str();
  app.add_option("--status", o.plan.status, "the answer's status (200, 497, 498, 302, ...)")
      ->capture_default_str();
  app.add_option("--cookie", o.plan.cookies,
                 "a Set-Cookie header's value (repeat for more, in order)");
  app.add_option("--version", o.plan.version, "the value of a VER header after the cookies");
  app.add_option("--header", o.plan.headers,
                 "a further header line as it is sent, e.g. \"ver:1.0\" (repeatable)");
  app.add_option("--body-bytes", o.plan.body_bytes,
                 "bytes of body after the headers (102400: a 100 KB answer)");
  app.add_option("--raw", o.raw_file, "send exactly the bytes of this file as the answer")
      ->check(CLI::ExistingFile);
  app.add_option("--mode", o.mode,
                 "answer: send the answer; close: close without a byte; reset: reset the "
                 "connection; silent: never answer")
      ->check(CLI::IsMember({"answer", "close", "reset", "silent"}))
      ->capture_default_str();
  app.add_option("--trickle-ms", o.trickle_ms,
                 "send the answer a byte at a time, pausing this long")
      ->check(CLI::Range(0, 60000));
  app.add_option("--record", o.record_file, "append the exact bytes of each request to this file");
  app.add_option("--count", o.count, "serve this many connections, then end (0: until stopped)")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--quiet", o.quiet, "print nothing");
  CLI11_PARSE(app, argc, argv);

  // CLI11 has already limited --mode to the four words, so the last branch covers only "answer".
  Mode mode = o.mode == "close"    ? Mode::kClose
              : o.mode == "reset"  ? Mode::kReset
              : o.mode == "silent" ? Mode::kSilent
                                   : Mode::kAnswer;
  // The whole file is read as bytes, and has_raw makes Answer report "the raw answer" in place of
  // a status.
  if (!o.raw_file.empty()) {
    std::ifstream in(o.raw_file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    o.plan.raw = bytes.str();
    o.plan.has_raw = true;
  }
  // sa_flags stays zero, so SA_RESTART is off and blocked poll, recv and send calls return EINTR,
  // which each loop handles.
  struct sigaction stop {};
  stop.sa_handler = authserver::OnStopSignal;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  // Ignored for the whole process in addition to MSG_NOSIGNAL, so a write to a closed socket
  // yields an error, not a termination.
  signal(SIGPIPE, SIG_IGN);
  return authserver::Run(o, mode);
}
