// A connection that the network has ended (down, failed, cancelled) is given back to the
// connection manager at the next request, also when QrvDisconnect forgot its handle
// before the phone software ended the call; one still up or still being set up is kept. Without
// it every connect / disconnect cycle left one connection behind in the connection manager.
#include <gtest/gtest.h>

#include "qrvcm/connection_fixture.h"

namespace qrvcm {
namespace {

constexpr const char* kModel1 = "ORVANTA LUMENWAVE Test";
constexpr const char* kWaitForNetwork = "outcome = none\n";

class ConnectionRelease : public ConnectionTest {
 protected:
  bool Held(const std::string& connection) const {
    platform::ConnectionEntry entry;
    return FindConnection(connection, &entry);
  }
};

TEST_F(ConnectionRelease, EveryStatusThatEndsTheConnectionAtTheNextRequest) {
  struct Case {
    uint32_t status;
    bool connected_first;
  } cases[] = {
      {platform::kConnectionDisconnected, true},
      {platform::kConnectionFailed, false},
      {kStatusCancelled, false},
      {kStatusLinkFailed, true},
      {kStatusAuthenticationFailed, false},
  };
  // One handset for every case: each case's next request is the connection of the case after it.
  Start(kModel1, kWaitForNetwork);
  ConnectAndDial();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status 0x" << std::hex << c.status);
    const std::string current = ConnectionName();
    if (c.connected_first) {
      SendStatus(current, platform::kConnectionConnected);
      ASSERT_EQ(QrvIsOnline(), QRV_OK);
    }
    SendStatus(current, c.status);
    EXPECT_TRUE(Held(current)) << "the network may still speak of it until the next request";
    events_.clear();
    ConnectAndDial();
    EXPECT_FALSE(Held(current)) << "given back";
    EXPECT_TRUE(Held(ConnectionName())) << "the new request";
  }
}

TEST_F(ConnectionRelease, AfterQrvDisconnectForgotTheHandle) {
  SetPace(0.01);  // no phone software answers: QrvDisconnect's 2000 ms wait is 20 ms
  Start(kModel1, kWaitForNetwork);
  ConnectFully();
  const std::string first = ConnectionName();
  // No call and no other data call: the key path, which leaves ending the call to the phone
  // software and forgets the handle.
  ASSERT_EQ(QrvDisconnect(), QRV_OK);
  ASSERT_TRUE(PumpUntil([&] { return !events_.empty(); })) << "QrvDisconnect's 11";
  events_.clear();
  // Still up on the network: kept.
  ConnectAndDial();
  EXPECT_TRUE(Held(first));
  // The phone software ends it, and it goes with the request after that.
  SendStatus(first, platform::kConnectionDisconnected);
  ASSERT_EQ(QrvGetCurState(), CS_IDLE);
  events_.clear();
  ConnectAndDial();
  EXPECT_FALSE(Held(first));
}

}  // namespace
}  // namespace qrvcm
