// For end-to-end tests of the content commands: a temp handset, the real DeviceAgent on it and
// a connected PC client, with helpers to read the handset's files from the host. The session
// says goodbye and the agent is reaped when the object goes. Header-only; test code only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"
#include "tools/pcsync/sync_client.h"

namespace agent {

class AgentSessionForTest {
 public:
  explicit AgentSessionForTest(const testsupport::HandsetOptions& options = {})
      : handset_(options) {}
  ~AgentSessionForTest() { End(); }

  // Starts the agent and connects; false (with a test failure) when it does not come up.
  bool Start() {
    std::string error;
    agent_ = testsupport::StartDeviceAgent(handset_, &error);
    if (!agent_) {
      ADD_FAILURE() << "cannot start DeviceAgent: " << error;
      return false;
    }
    if (!client_.Connect(handset_.address(), pcsync::kDefaultPort, 1000, 50) || !client_.Greet()) {
      ADD_FAILURE() << "no session: " << client_.error();
      return false;
    }
    return true;
  }

  // Goodbye, and the agent's exit.
  void End() {
    if (client_.connected()) client_.Goodbye();
    if (agent_ && !agent_->WaitForExit(std::chrono::seconds(5))) agent_->Kill();
    agent_.reset();
  }

  // The status of one request; 0 after a failure of the connection (with a test failure).
  int16_t Status(uint16_t command, std::span<const uint8_t> payload = {}) {
    std::optional<pcsync::Reply> reply = client_.Call(command, payload);
    if (!reply) {
      ADD_FAILURE() << "command 0x" << std::hex << command << ": " << client_.error();
      return 0;
    }
    return reply->status;
  }
  std::optional<pcsync::Reply> Call(uint16_t command, std::span<const uint8_t> payload = {}) {
    return client_.Call(command, payload);
  }

  // A host path for a handset path written with "/".
  std::filesystem::path Host(const std::string& handset_path) const {
    return std::filesystem::path(handset_.fs()) / handset_path;
  }
  std::optional<std::string> Read(const std::string& handset_path) const {
    std::ifstream in(Host(handset_path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& handset_path, const std::string& bytes) const {
    std::filesystem::create_directories(Host(handset_path).parent_path());
    std::ofstream(Host(handset_path), std::ios::binary) << bytes;
  }

  testsupport::TempHandset& handset() { return handset_; }
  pcsync::SyncClient& client() { return client_; }

 private:
  testsupport::TempHandset handset_;
  std::unique_ptr<testsupport::AgentProcess> agent_;
  pcsync::SyncClient client_;
};

inline constexpr const char* kMusicFolder = "My Documents/Tavio";
inline constexpr const char* kPlaylistFile = "Windows/playlist.lst";
inline constexpr const char* kInstallListFile = "installfiles.tmp";

}  // namespace agent
