// The client reads long results of every size, 64 KiB and more included, from the agent's own
// dispatcher and reply code, run in process behind a loopback socket.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "agent/protocol/dispatcher.h"
#include "agent/protocol/protocol_state.h"
#include "agent/protocol/reply_sender.h"
#include "agent/protocol/sync_session.h"
#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/sync_client.h"

namespace pcsync {
namespace {

// The server answers this command itself instead of passing it to the dispatcher.
constexpr uint16_t kReadWholeFile = 0x1200;

// Set by the server thread before any reply, so that replies sent through the agent's hook go out
// on the accepted connection.
const platform::Socket* g_connection = nullptr;

long SendOnTestConnection(std::span<const uint8_t> frame) {
  return platform::SendAll(*g_connection, frame);
}

// Loops over partial receives, waiting at most 10 seconds each time, and returns false on a
// timeout, a close or an error.
bool ReceiveExactly(const platform::Socket& s, std::span<uint8_t> out) {
  size_t got = 0;
  while (got < out.size()) {
    if (platform::WaitReadable(s, 10000) != platform::WaitResult::kReadable) return false;
    ptrdiff_t n = platform::Receive(s, out.subspan(got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Derived only from the index, so the server and the test build the same bytes independently.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 509);
  return bytes;
}

// Serves 0x1200 (payload: the result's size) as the agent answers a long result, and 0x701
// through the agent's dispatcher, until 0x17F.
void ServeLongResults(platform::Socket* listener) {
  platform::Socket connection;
  if (!platform::Ok(platform::AcceptConnection(*listener, 10000, &connection))) return;
  uint8_t greeting[64];
  // Reads the client's greeting once, without checking it.
  platform::Receive(connection, greeting);
  const char handshake[] = "*QRV*DEVICEAGENT:ON:0318P";
  // Sends the handshake text with its terminating zero byte, 26 bytes in all.
  platform::SendAll(connection, std::span(reinterpret_cast<const uint8_t*>(handshake), 26));
  g_connection = &connection;
  std::vector<uint8_t> frame(wire::kFrameCapacity);
  for (;;) {
    if (!ReceiveExactly(connection, std::span(frame).first(8))) return;
    const wire::FrameHeader header = wire::ParseFrameHeader(frame);
    // Reads the payload and its 2 checksum bytes, as sized by the header's length field.
    if (!ReceiveExactly(connection, std::span(frame).subspan(8, header.length + 2u))) return;
    if (header.command == 0x17F) return;
    std::span<const uint8_t> request(frame.data(), header.length + wire::kFrameOverhead);
    if (header.command != kReadWholeFile) {
      // Read-back requests go through the agent's dispatcher, which replies through the hook.
      agent::DispatchFrame(request);
      continue;
    }
    // The request's payload, at offset 8, gives the size of the result to build.
    const std::vector<uint8_t> result = Pattern(wire::ReadU32(request, 8));
    agent::LongResult pending;
    agent::AllocateLongResult(result.size(), &pending);
    if (!result.empty()) std::memcpy(pending.data.get(), result.data(), result.size());
    // Staged as the pending long result, so that later read-backs serve its remaining pieces.
    agent::SetPendingResultForTesting(std::move(pending));
    std::span<uint8_t> reply = agent::ReplyBuffer();
    if (!result.empty()) {
      // The first reply carries at most one frame's payload.
      std::memcpy(reply.data() + 8, result.data(), std::min(result.size(), wire::kMaxFramePayload));
    }
    wire::BuildFrameHeader(reply, kReadWholeFile, 0, -1);
    // SendReply is given the result's full size. The test checks that the length the client sees
    // is that size modulo 65536.
    agent::SendReply(8 + result.size());
  }
}

TEST(SyncClientLongResult, ReadsEverySizeToItsEnd) {
  agent::SetReplySendHook(SendOnTestConnection);
  agent::ResetSyncSessionForTesting();
  const std::string address = testsupport::UniqueLoopbackAddress();
  platform::Socket listener;
  ASSERT_TRUE(platform::Ok(platform::OpenTcpListener(address, kDefaultPort, 1, &listener)));
  std::thread server(ServeLongResults, &listener);

  SyncClient client;
  // Connect and Greet run while the server thread is accepting and exchanging the handshake.
  ASSERT_TRUE(client.Connect(address)) << client.error();
  ASSERT_TRUE(client.Greet()) << client.error();
  // Around the frame limit, around 64 KiB, and a size whose `length` reads exactly 40950.
  const uint32_t sizes[] = {0,     100,   40949,  40950,  40951,         60000, 65535,
                            65536, 70000, 106486, 200000, 65536 + 40949, 81900};
  for (uint32_t size : sizes) {
    std::vector<uint8_t> request(4);
    wire::WriteU32(request, 0, size);
    auto reply = client.Call(kReadWholeFile, request);
    ASSERT_TRUE(reply) << size << ": " << client.error();
    EXPECT_EQ(reply->status, wire::kStatusSuccess) << size;
    // For 70000 bytes the expected length is 4464.
    EXPECT_EQ(reply->length, static_cast<uint16_t>(size)) << size;
    EXPECT_TRUE(reply->payload == Pattern(size))
        << size << " bytes read as " << reply->payload.size();
  }
  EXPECT_TRUE(client.Goodbye()) << client.error();
  // The join relies on the server loop ending, which happens on 0x17F or on a failed read.
  server.join();
  // Removed so that later tests do not send through a dangling connection pointer.
  agent::SetReplySendHook(nullptr);
  agent::ResetSyncSessionForTesting();
}

}  // namespace
}  // namespace pcsync
