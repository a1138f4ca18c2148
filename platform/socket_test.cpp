/*
 * Exercises the socket functions over loopback on port 5010, each test on an address from
 * testsupport::UniqueLoopbackAddress: binding again after a connection, refusals, malformed
 * addresses, time-outs, ShutDown from another thread and calls on invalid sockets.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <thread>

#include "testsupport/temp_handset.h"

namespace platform {
namespace {

constexpr uint16_t kPort = 5010;

TEST(Socket, ListenerBindsAgainWhileTheLastConnectionLingers) {
  const std::string address = testsupport::UniqueLoopbackAddress();
  // The second round binds the same address and port while the first round's server side, closed
  // first, lingers in TIME_WAIT; SO_REUSEADDR lets the bind succeed.
  for (int round = 0; round < 2; ++round) {
    Socket listener, server, client;
    ASSERT_EQ(OpenTcpListener(address, kPort, 5, &listener), Result::kOk) << "round " << round;
    ASSERT_EQ(ConnectTcp(address, kPort, 1000, &client), Result::kOk);
    ASSERT_EQ(AcceptConnection(listener, 1000, &server), Result::kOk);
    const uint8_t hello[] = {1, 2, 3};
    ASSERT_EQ(SendAll(server, hello), 3);
    uint8_t got[8];
    ASSERT_EQ(WaitReadable(client, 1000), WaitResult::kReadable);
    EXPECT_EQ(Receive(client, got), 3);
    server.Close();  // the side that closes first keeps TIME_WAIT
  }
}

TEST(Socket, TimeoutsRefusalsAndBadAddresses) {
  const std::string address = testsupport::UniqueLoopbackAddress();
  Socket listener, connection;
  // No listener exists yet, so the connection is refused and reported as kNotFound.
  EXPECT_EQ(ConnectTcp(address, kPort, 500, &connection), Result::kNotFound);
  EXPECT_EQ(ConnectTcp("not an address", kPort, 500, &connection), Result::kInvalid);
  ASSERT_EQ(OpenTcpListener(address, kPort, 5, &listener), Result::kOk);
  Socket second;
  EXPECT_EQ(OpenTcpListener(address, kPort, 5, &second), Result::kExists);
  EXPECT_EQ(AcceptConnection(listener, 20, &connection), Result::kTimedOut);
}

TEST(Socket, ShutDownWakesAWaitingThreadAndInvalidSocketsFail) {
  const std::string address = testsupport::UniqueLoopbackAddress();
  Socket listener, server, client;
  ASSERT_EQ(OpenTcpListener(address, kPort, 5, &listener), Result::kOk);
  ASSERT_EQ(ConnectTcp(address, kPort, 1000, &client), Result::kOk);
  ASSERT_EQ(AcceptConnection(listener, 1000, &server), Result::kOk);
  // The shutdown may land before or after the wait starts; either way the socket becomes readable
  // with end of stream, so Receive returns 0.
  std::thread waker([&] { server.ShutDown(); });
  EXPECT_EQ(WaitReadable(server, 10000), WaitResult::kReadable);
  waker.join();
  uint8_t byte[1];
  EXPECT_EQ(Receive(server, byte), 0);
  Socket none;
  EXPECT_EQ(Receive(none, byte), -1);
  EXPECT_EQ(SendAll(none, byte), -1);
  EXPECT_EQ(WaitReadable(none, 0), WaitResult::kError);
}

}  // namespace
}  // namespace platform
