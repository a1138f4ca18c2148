// The dial-up link's counters: offline, online without a link, and with real traffic.
#include "qrvcm/statistics.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "platform/socket.h"
#include "qrvcm/connection_fixture.h"
#include "testsupport/temp_handset.h"

namespace qrvcm {
namespace {

TEST(CounterOrder, FramesSentFirstOnlyWhenAboveTheBytesReceived) {
  struct Case {
    uint32_t frames_sent, bytes_received, bytes_sent, first, second;
  } cases[] = {
      {10, 5, 99, 10, 5},   // frames sent above bytes received: those two
      {5, 5, 99, 5, 99},    // equal: bytes received, bytes sent
      {5, 10, 99, 10, 99},  // the usual case with real traffic
      {0, 0, 0, 0, 0},
      {0xFFFFFFFF, 0x7FFFFFFF, 1, 0xFFFFFFFF, 0x7FFFFFFF},  // compared unsigned
  };
  for (const Case& c : cases) {
    uint32_t first = 1, second = 1;
    OrderCounters(c.frames_sent, c.bytes_received, c.bytes_sent, &first, &second);
    EXPECT_EQ(first, c.first) << c.frames_sent << "/" << c.bytes_received;
    EXPECT_EQ(second, c.second) << c.frames_sent << "/" << c.bytes_received;
  }
}

class Statistics : public ConnectionTest {};

// Sends `bytes` over the loopback interface and back.
void Traffic(size_t bytes) {
  platform::Socket listener, client, server;
  std::string address = testsupport::UniqueLoopbackAddress();
  ASSERT_EQ(platform::OpenTcpListener(address, 0, 1, &listener), platform::Result::kOk);
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  ASSERT_EQ(getsockname(listener.descriptor(), reinterpret_cast<sockaddr*>(&bound), &size), 0);
  ASSERT_EQ(platform::ConnectTcp(address, ntohs(bound.sin_port), 2000, &client),
            platform::Result::kOk);
  ASSERT_EQ(platform::AcceptConnection(listener, 2000, &server), platform::Result::kOk);
  std::vector<uint8_t> data(bytes, 7);
  ASSERT_EQ(platform::SendAll(client, data), static_cast<ptrdiff_t>(data.size()));
  size_t received = 0;
  while (received < data.size()) {
    ptrdiff_t n = platform::Receive(server, data);
    ASSERT_GT(n, 0);
    received += static_cast<size_t>(n);
  }
}

TEST_F(Statistics, OfflineNoLinkAndRealTraffic) {
  Start("ORVANTA LUMENWAVE Test", "outcome = none\ninterface = lo\n");
  uint32_t first = 11, second = 22;
  EXPECT_EQ(QrvGetStatistics(&first, &second), QRV_ERR_OFFLINE);
  EXPECT_EQ(first, 11u);
  ConnectFully();

  // The handset lists no link for our connection (its record is gone): none found, none kept.
  const std::string record = handset_->root() + "/run/net/" + ConnectionName();
  std::string saved;
  {
    std::ifstream in(record);
    std::stringstream s;
    s << in.rdbuf();
    saved = s.str();
  }
  ASSERT_EQ(std::remove(record.c_str()), 0);
  ASSERT_EQ(QrvIsOnline(), QRV_OK);
  EXPECT_EQ(QrvGetStatistics(&first, &second), QRV_ERR_OFFLINE);
  std::ofstream(record) << saved;

  platform::LinkCounters before, after;
  ASSERT_EQ(platform::ReadInterfaceCounters("lo", &before), platform::Result::kOk);
  Traffic(200000);
  ASSERT_EQ(QrvGetStatistics(&first, &second), QRV_OK);
  ASSERT_EQ(platform::ReadInterfaceCounters("lo", &after), platform::Result::kOk);
  // Bytes received outnumber frames sent: the bytes received, then the bytes sent.
  EXPECT_GE(first, static_cast<uint32_t>(before.bytes_received) + 200000);
  EXPECT_LE(first, static_cast<uint32_t>(after.bytes_received));
  EXPECT_GE(second, static_cast<uint32_t>(before.bytes_sent) + 200000);
  EXPECT_LE(second, static_cast<uint32_t>(after.bytes_sent));

  // The link found is kept: with the record gone again the counters still come.
  ASSERT_EQ(std::remove(record.c_str()), 0);
  EXPECT_EQ(QrvGetStatistics(&first, &second), QRV_OK);
  std::ofstream(record) << saved;
}

}  // namespace
}  // namespace qrvcm
