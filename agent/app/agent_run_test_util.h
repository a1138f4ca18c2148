// What the DeviceAgent end-to-end tests share: a PC stand-in that connects and greets, the
// recorder installed as the handset's message programs, and handsetctl runs. Tests only.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/protocol/wire/coding.h"
#include "agent/protocol/wire/frame_format.h"
#include "platform/socket.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace agent::test {

inline constexpr char kPowerLowAtStart[] = "MsgBox.exe\t12 Tavio\xEC\x9D\x84\n";
inline constexpr char kPowerLowWhileRunning[] = "MsgBox.exe\t11 Tavio\xEC\x9D\x84\n";
inline const std::string kMemoryLow =
    "MsgBox2.exe\t0 _Tavio Tavio \xEB\xA9\x94\xEB\xAA\xA8\xEB\xA6\xAC\xEA\xB0\x80_"
    "\xEB\xB6\x80\xEC\xA1\xB1\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4.^"
    "\xEB\x8B\xA4\xEB\xA5\xB8_\xED\x94\x84\xEB\xA1\x9C\xEA\xB7\xB8\xEB\x9E\xA8\xEC\x9D\x84_"
    "\xEC\xA2\x85\xEB\xA3\x8C\xED\x95\x98\xEC\x8B\xA0_\xED\x9B\x84^"
    "Tavio\xEC\x9D\x84_\xEC\x8B\xA4\xED\x96\x89\xED\x95\xB4_\xEC\xA3\xBC\xEC\x8B\xAD\xEC\x8B\x9C"
    "\xEC\x98\xA4.^\n";

// Installs a recorder as both message programs: it appends "<program>\t<argument>" to
// HANDSET_ROOT/recorded.txt, so a test sees which ran, with what, and that HANDSET_ROOT was set.
inline void InstallRecorder(const testsupport::TempHandset& handset) {
  for (const char* name : {"MsgBox.exe", "MsgBox2.exe"}) {
    std::string path = handset.fs() + "/Windows/" + name;
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$(basename \"$0\")\" \"$1\""
                           " >> \"$HANDSET_ROOT/recorded.txt\"\n";
    chmod(path.c_str(), 0755);
  }
}

inline std::string Recorded(const testsupport::TempHandset& handset) {
  std::ifstream in(handset.root() + "/recorded.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Waits until the recorder has written something (a message program that is not waited for may
// finish after the agent).
inline std::string AwaitRecorded(const testsupport::TempHandset& handset) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string text;
  while ((text = Recorded(handset)).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return text;
}

// The PC side: connects to the agent (retrying while it starts) and greets it. Keeping the object
// keeps the session; letting it go closes the connection, which ends the agent.
class PcStandIn {
 public:
  bool ConnectAndGreet(const testsupport::TempHandset& handset) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!platform::Ok(platform::ConnectTcp(handset.address(), 5010, 200, &socket_))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const uint8_t greeting[] = {'H', 'E', 'L', 'L', 'O'};
    if (platform::SendAll(socket_, greeting) != 5) return false;
    std::string reply;
    uint8_t buffer[64];
    while (reply.size() < 26 &&
           platform::WaitReadable(socket_, 5000) == platform::WaitResult::kReadable) {
      ptrdiff_t n = platform::Receive(socket_, buffer);
      if (n <= 0) break;
      reply.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    return reply == std::string("*QRV*DEVICEAGENT:ON:0318P", 26);
  }
  void Close() { socket_.Close(); }

  // Sends 0x101 and waits for its success reply: the session is still served.
  bool Ping() {
    uint8_t frame[wire::kFrameOverhead];
    wire::BuildFrameHeader(frame, 0x101, 0, 0);
    wire::AppendChecksum(frame, wire::kFrameHeaderSize);
    if (platform::SendAll(socket_, frame) != static_cast<ptrdiff_t>(sizeof frame)) return false;
    std::vector<uint8_t> reply;
    uint8_t buffer[64];
    while (reply.size() < wire::kFrameOverhead &&
           platform::WaitReadable(socket_, 5000) == platform::WaitResult::kReadable) {
      ptrdiff_t n = platform::Receive(socket_, buffer);
      if (n <= 0) break;
      reply.insert(reply.end(), buffer, buffer + n);
    }
    if (reply.size() != wire::kFrameOverhead) return false;
    wire::FrameHeader header = wire::ParseFrameHeader(reply);
    return header.command == 0x101 && static_cast<int16_t>(header.status) == -1;
  }

 private:
  platform::Socket socket_;
};

// Runs handsetctl on the handset and answers its exit code.
inline std::optional<int> RunHandsetctl(const testsupport::TempHandset& handset,
                                        const std::vector<std::string>& args) {
  testsupport::ProcessOptions options;
  options.program = HANDSET_HANDSETCTL_PATH;
  options.args = {"--handset", handset.root()};
  options.args.insert(options.args.end(), args.begin(), args.end());
  std::string error;
  auto process = testsupport::AgentProcess::Start(options, &error);
  EXPECT_TRUE(process) << error;
  if (!process) return std::nullopt;
  return process->WaitForExit(std::chrono::seconds(10));
}

inline std::unique_ptr<testsupport::AgentProcess> StartAgent(
    const testsupport::TempHandset& handset,
    const std::vector<std::string>& args = {testsupport::kDeviceAgentKey}) {
  std::string error;
  auto agent = testsupport::StartDeviceAgent(handset, args, &error);
  EXPECT_TRUE(agent) << error;
  return agent;
}

}  // namespace agent::test
