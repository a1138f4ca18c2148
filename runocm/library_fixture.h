// For the portal library's tests: a fresh handset made this process's handset, the carrier
// library constructed and attached on it and the portal library constructed on the test's thread
// (which then owns both hidden windows); both destroyed again when the test ends. GoOnline gives
// the carrier library a data connection of the handset's connection manager that is up.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/connection_manager.h"
#include "qrvcm/library_fixture.h"
#include "runocm/library.h"

namespace runocm {

class PortalTest : public qrvcm::LibraryTest {
 protected:
  // Makes the handset and loads both libraries.
  void LoadOnHandset(const std::string& oem_info = "ORVANTA LUMENWAVE Test") {
    UseHandset(oem_info);
    LoadBoth();
  }

  // Loads the carrier library, then the portal library, as the linker does.
  void LoadBoth() {
    Load();
    ConstructLibrary();
    portal_loaded_ = true;
  }

  // Requests a connection of the handset (its network connects at once) and makes it the carrier
  // library's own, as its connect thread does, once it is up.
  void GoOnline() {
    platform::ConnectionRequest request;
    request.network = 1;
    ASSERT_EQ(platform::RequestConnection(request, &connection_), platform::Result::kOk);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint32_t status = platform::kConnectionUnknown;
    while (std::chrono::steady_clock::now() < deadline &&
           (platform::ConnectionStatusOf(connection_, &status) != platform::Result::kOk ||
            status != platform::kConnectionConnected)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(status, platform::kConnectionConnected);
    qrvcm::DataConnection().m_hConnection = connection_;
    ASSERT_EQ(QrvIsOnline(), QRV_OK);
  }

  void TearDown() override {
    if (portal_loaded_) DestroyLibrary();
    portal_loaded_ = false;
    qrvcm::LibraryTest::TearDown();
    if (connection_ != 0) platform::ReleaseConnection(connection_);
    connection_ = 0;
  }

  bool portal_loaded_ = false;
  uint32_t connection_ = 0;
};

}  // namespace runocm
