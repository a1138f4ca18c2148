/*
 * Tests the connection manager against a fresh temporary handset root for each test. SetUp points
 * the handset at that root, registers a window class whose procedure ignores every message, and
 * creates the one window that requests address their statuses to. The fixture's helpers rewrite
 * network.ini, issue requests aimed at that window, and poll the message queue for the statuses
 * posted to it. The tests cover destinations and names read from the settings, address mapping,
 * the timed outcome of a request, statuses sent from outside, connection files left by other
 * processes, and interface counters read before and after real loopback traffic.
 */
#include "platform/connection_manager.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/handset_root.h"
#include "platform/message_queue.h"
#include "platform/socket.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {

constexpr uint32_t kStatusMessage = 0x464;

// Returns 0 for every message; the tests read statuses by draining the queue with PeekMessage
// rather than through this procedure.
intptr_t Quiet(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

class ConnectionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the window exists and before any connection call, so every settings and run/net
    // file the manager touches lies under this test's temporary root.
    SetHandsetRoot(handset_.root());
    RegisterWindowClass({"ConnectionTestClass", Quiet, false});
    WindowSpec spec;
    spec.class_name = "ConnectionTestClass";
    window_ = CreateHandsetWindow(spec);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // The window is destroyed before its class is unregistered.
    DestroyHandsetWindow(window_);
    UnregisterWindowClass("ConnectionTestClass");
  }

  void WriteSettings(const std::string& lines) {
    // The temporary stream truncates the file, so each call replaces every key; a key written by
    // an earlier call falls back to its default (the second request below no longer waits 1000
    // ms).
    std::ofstream(handset_.root() + "/network.ini") << "[network]\n" << lines;
  }

  // The statuses posted to the window within `limit_ms`, until `count` came.
  std::vector<uint32_t> Statuses(size_t count, int limit_ms) {
    std::vector<uint32_t> seen;
    // `waited` counts only the 5 ms sleeps, so a call may take longer than `limit_ms` in wall
    // time; Statuses(1, 5000) makes at most 1000 rounds. Each round drains the whole queue, so
    // more than `count` statuses can come back, and messages for other windows or ids are consumed
    // and dropped.
    for (int waited = 0; seen.size() < count && waited < limit_ms; waited += 5) {
      WindowMessage m;
      while (PeekMessage(&m, true)) {
        if (m.window == window_ && m.id == kStatusMessage) {
          seen.push_back(static_cast<uint32_t>(m.first));
        }
      }
      // No sleep once enough have come, so a quick outcome returns at once.
      if (seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
  }

  uint32_t Request(uint32_t network = 1) {
    ConnectionRequest request;
    request.network = network;
    request.window = window_;
    request.message = kStatusMessage;
    uint32_t handle = 0;
    // EXPECT rather than ASSERT because the helper returns a value; on failure the handle stays 0
    // and the test goes on.
    EXPECT_EQ(RequestConnection(request, &handle), Result::kOk);
    return handle;
  }

  testsupport::TempHandset handset_;
  WindowHandle window_ = nullptr;
};

// With no network.ini the default destinations give identifiers 1 and 2 at indexes 0 and 1, so
// index 2 is past the last.
TEST_F(ConnectionManagerTest, DestinationsAndNamesComeFromTheSettings) {
  DestinationNetwork network;
  ASSERT_EQ(DestinationNetworkAt(0, &network), Result::kOk);
  EXPECT_EQ(network.description, "ISP 설정");
  EXPECT_EQ(network.id, 1u);
  EXPECT_EQ(DestinationNetworkAt(2, &network), Result::kNotFound);

  WriteSettings(
      "destinations = The Internet, Work, ISP 설정\n"
      "connection_names = QRV IE GPRS = 3, 무선 인터넷 = 2\n");
  std::vector<std::string> seen;
  // Stops at the first result that is not Ok; the identifier is always the index plus one.
  for (uint32_t i = 0; Ok(DestinationNetworkAt(i, &network)); ++i) {
    seen.push_back(network.description);
    EXPECT_EQ(network.id, i + 1);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"The Internet", "Work", "ISP 설정"}));
  uint32_t id = 0;
  ASSERT_EQ(MapConnectionName("무선 인터넷", &id), Result::kOk);
  EXPECT_EQ(id, 2u);
  ASSERT_EQ(MapConnectionName("QRV IE GPRS", &id), Result::kOk);
  EXPECT_EQ(id, 3u);
  // Connection names match only with the same case.
  EXPECT_EQ(MapConnectionName("qrv ie gprs", &id), Result::kNotFound);

  // A value that is neither a number nor "none" makes loading fail, and the error names the key.
  WriteSettings("outcome = soon\n");
  NetworkSettings settings;
  std::string error;
  EXPECT_FALSE(LoadNetworkSettings(&settings, &error));
  EXPECT_NE(error.find("outcome"), std::string::npos) << error;
}

TEST_F(ConnectionManagerTest, AddressesGoToTheInternetAndRequestsKeepTheirFlags) {
  struct Case {
    const char* address;
    Result result;
    uint32_t network;
  } cases[] = {
      {"http://portal.qrv.co.kr/", Result::kOk, 2}, {"https://example.com", Result::kOk, 2},
      {"portal.qrv.co.kr", Result::kInvalid, 0},    {"http://", Result::kInvalid, 0},
      {"http:///path", Result::kInvalid, 0},        {"://host", Result::kInvalid, 0},
  };
  // The addresses with a scheme and host go to identifier 2 because "The Internet" is second in
  // the default list; refused addresses must leave `network` at 0.
  for (const Case& c : cases) {
    uint32_t network = 0;
    EXPECT_EQ(MapNetworkAddress(c.address, &network), c.result) << c.address;
    EXPECT_EQ(network, c.network) << c.address;
  }
  // Without a destination described as "The Internet" an otherwise valid address gets kNotFound;
  // "outcome = none" keeps the request below pending, so nothing is posted while it is listed.
  WriteSettings("destinations = ISP 설정\noutcome = none\n");
  uint32_t network = 0;
  EXPECT_EQ(MapNetworkAddress("http://portal.qrv.co.kr/", &network), Result::kNotFound);

  ConnectionRequest request;
  request.network = 1;
  request.flags = 0x10;
  request.priority = 0x2000;
  request.window = window_;
  request.message = kStatusMessage;
  uint32_t handle = 0;
  ASSERT_EQ(RequestConnection(request, &handle), Result::kOk);
  std::vector<ConnectionEntry> connections;
  ASSERT_EQ(ListConnections(&connections), Result::kOk);
  // Exactly one entry because the fresh root's run/net holds only this connection.
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].flags, 0x10u);
  EXPECT_EQ(connections[0].priority, 0x2000u);
  ReleaseConnection(handle);
}

TEST_F(ConnectionManagerTest, RequestIsAnsweredByTheNetworkOutcome) {
  // Long enough that a busy machine still looks before the outcome comes.
  WriteSettings("connect_after_ms = 1000\n");
  uint32_t handle = Request();
  uint32_t status = 99;
  // Read before the 1000 ms outcome, so the connection still holds its initial kConnectionUnknown.
  ASSERT_EQ(ConnectionStatusOf(handle, &status), Result::kOk);
  EXPECT_EQ(status, kConnectionUnknown);
  // The default outcome, kConnectionConnected, arrives after the delay; it is both posted and
  // stored as the connection's status.
  EXPECT_EQ(Statuses(1, 5000), std::vector<uint32_t>{kConnectionConnected});
  ASSERT_EQ(ConnectionStatusOf(handle, &status), Result::kOk);
  EXPECT_EQ(status, kConnectionConnected);

  // While connected the handset lists one modem link named "Norvel".
  std::vector<DialUpLink> links;
  ASSERT_EQ(ListDialUpLinks(&links), Result::kOk);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].entry_name, "Norvel");
  EXPECT_EQ(links[0].device_type, "modem");

  ASSERT_EQ(ReleaseConnection(handle), Result::kOk);
  // After release the handle is no longer known, and the dial-up link disappears with it.
  EXPECT_EQ(ConnectionStatusOf(handle, &status), Result::kNotFound);
  ASSERT_EQ(ListDialUpLinks(&links), Result::kOk);
  EXPECT_TRUE(links.empty());

  // Failed outcome with no delay: the status still comes by message, not from RequestConnection
  // itself.
  WriteSettings("outcome = 0x21\nconnect_after_ms = 0\n");
  handle = Request();
  EXPECT_EQ(Statuses(1, 5000), std::vector<uint32_t>{kConnectionFailed});
  ReleaseConnection(handle);

  // Identifier 7 is not among the destinations (1 and 2 here), so the request is refused before
  // the window or message matter.
  ConnectionRequest unknown;
  unknown.network = 7;
  EXPECT_EQ(RequestConnection(unknown, &handle), Result::kInvalid);
}

TEST_F(ConnectionManagerTest, StatusesSentFromOutsideReachTheWindow) {
  // No outcome, so the only statuses the window gets are the ones sent below.
  WriteSettings("outcome = none\n");
  uint32_t handle = Request();
  std::string name = std::to_string(getpid()) + "." + std::to_string(handle);
  // Values outside the named constants pass through unchanged and in the order sent.
  const std::vector<uint32_t> sent = {0x25, 0x10, 0x11, 0x20, 0x77};
  for (uint32_t status : sent) ASSERT_EQ(SendConnectionStatus(name, status), Result::kOk);
  EXPECT_EQ(Statuses(sent.size(), 5000), sent);
  std::vector<ConnectionEntry> connections;
  ASSERT_EQ(ListConnections(&connections), Result::kOk);
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].name, name);
  // The connection's recorded status is the last one delivered.
  EXPECT_EQ(connections[0].status, 0x77u);
  EXPECT_TRUE(connections[0].owner_lives);
  ReleaseConnection(handle);
  // Once released, the connection file is gone and a send finds nothing.
  EXPECT_EQ(SendConnectionStatus(name, 0x10), Result::kNotFound);
}

TEST_F(ConnectionManagerTest, AnotherProcessConnectionIsListedButNotOurs) {
  // A connection left by a process that has ended, and one of a live process (pid 1).
  std::filesystem::create_directories(handset_.root() + "/run/net");
  // A pid this large is expected to belong to no running process.
  std::ofstream(handset_.root() + "/run/net/999999999.1") << "status = 0x10\nnetwork = 1\n";
  std::ofstream(handset_.root() + "/run/net/1.4") << "status = 0x10\nnetwork = 1\n";
  std::vector<DialUpLink> links;
  ASSERT_EQ(ListDialUpLinks(&links), Result::kOk);
  // Only the connected connection whose owner lives is reported as a link.
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].connection, "1.4");
  uint32_t status = 0;
  // Handle 4 belongs to pid 1, and ConnectionStatusOf looks only at this process's connections.
  EXPECT_EQ(ConnectionStatusOf(4, &status), Result::kNotFound);
  EXPECT_EQ(SendConnectionStatus("999999999.1", 0x20), Result::kNotFound);
  LinkCounters counters;
  // The counters come from the interface the settings name (the default "lo"), whatever
  // connections exist.
  EXPECT_EQ(DialUpLinkCounters(&counters), Result::kOk);
}

TEST_F(ConnectionManagerTest, LinkCountersMoveWithRealTraffic) {
  LinkCounters before, after;
  ASSERT_EQ(ReadInterfaceCounters("lo", &before), Result::kOk);
  {
    // The sockets live in this block so that all traffic is finished and closed before the second
    // reading.
    Socket listener, client, server;
    std::string address = testsupport::UniqueLoopbackAddress();
    // Port 0 lets the kernel choose a free port; getsockname reads it back for the connect.
    ASSERT_EQ(OpenTcpListener(address, 0, 1, &listener), Result::kOk);
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    ASSERT_EQ(getsockname(listener.descriptor(), reinterpret_cast<sockaddr*>(&bound), &size), 0);
    ASSERT_EQ(ConnectTcp(address, ntohs(bound.sin_port), 2000, &client), Result::kOk);
    ASSERT_EQ(AcceptConnection(listener, 2000, &server), Result::kOk);
    // The same buffer of 100000 bytes is sent and then reused to receive into.
    std::vector<uint8_t> bytes(100000, 7);
    ASSERT_EQ(SendAll(client, bytes), static_cast<ptrdiff_t>(bytes.size()));
    size_t received = 0;
    while (received < bytes.size()) {
      ptrdiff_t n = Receive(server, bytes);
      ASSERT_GT(n, 0);
      received += static_cast<size_t>(n);
    }
  }
  ASSERT_EQ(ReadInterfaceCounters("lo", &after), Result::kOk);
  // At least, not exactly, because other loopback traffic may add to the counters during the test.
  EXPECT_GE(after.bytes_received - before.bytes_received, 100000u);
  EXPECT_GE(after.bytes_sent - before.bytes_sent, 100000u);
  EXPECT_GT(after.frames_sent, before.frames_sent);
  EXPECT_EQ(ReadInterfaceCounters("no-such-interface", &after), Result::kNotFound);
  // A name that could leave the statistics folder is refused as invalid rather than not found.
  EXPECT_EQ(ReadInterfaceCounters("../lo", &after), Result::kInvalid);
}

}  // namespace
}  // namespace platform
