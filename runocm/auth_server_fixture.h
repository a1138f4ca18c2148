// For the library's tests: the local authorisation server (tools/authserver) really started on a
// loopback address of the test's own, port 7060, recording every request it gets, and stopped
// when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace runocm {

class AuthServer {
 public:
  AuthServer() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "authserver-XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
  }
  ~AuthServer() {
    Stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  AuthServer(const AuthServer&) = delete;
  AuthServer& operator=(const AuthServer&) = delete;

  // Starts the server with `args` (answer options) on a fresh loopback address and waits until
  // it accepts connections. The probe connection it serves first records no bytes.
  ::testing::AssertionResult Start(std::vector<std::string> args) {
    Stop();
    address_ = testsupport::UniqueLoopbackAddress();
    args.insert(args.end(), {"--address", address_, "--record", RecordFile(), "--quiet"});
    std::string error;
    process_ = testsupport::AgentProcess::Start({HANDSET_AUTHSERVER_PATH, args, {}}, &error);
    if (process_ == nullptr) return ::testing::AssertionFailure() << error;
    for (int attempt = 0; attempt < 400; ++attempt) {
      platform::Socket probe;
      if (platform::ConnectTcp(address_, 7060, 1000, &probe) == platform::Result::kOk) {
        return ::testing::AssertionSuccess();
      }
      if (!process_->Running()) return ::testing::AssertionFailure() << "authserver ended";
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return ::testing::AssertionFailure() << "authserver never listened on " << address_;
  }

  void Stop() { process_.reset(); }

  const std::string& address() const { return address_; }
  std::string RecordFile() const { return dir_ + "/requests.bin"; }

  // Every request's bytes so far, one after another.
  std::string Requests() const {
    std::ifstream in(RecordFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string dir_;
  std::string address_;
  std::unique_ptr<testsupport::AgentProcess> process_;
};

}  // namespace runocm
