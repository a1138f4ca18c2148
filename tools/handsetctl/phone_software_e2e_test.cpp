// Runs the real `handsetctl phone-software` and ends a data call of this process with a key.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/connection_manager.h"
#include "platform/handset_root.h"
#include "platform/key_events.h"
#include "platform/message_queue.h"
#include "platform/named_event.h"
#include "testsupport/agent_process.h"
#include "testsupport/temp_handset.h"

namespace handsetctl {
namespace {

constexpr const char* kEvent = "Datacall_disconnected_forQRV";

intptr_t Quiet(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PhoneSoftware, KeyEndsTheDataCallAndSignalsTheEvent) {
  testsupport::TempHandset handset;
  platform::SetHandsetRoot(handset.root());
  platform::RegisterWindowClass({"PhoneSoftwareTestClass", Quiet, false});
  platform::WindowSpec spec;
  spec.class_name = "PhoneSoftwareTestClass";
  platform::WindowHandle window = platform::CreateHandsetWindow(spec);
  ASSERT_NE(window, nullptr);
  auto statuses = [&](size_t count) {
    std::vector<uint32_t> seen;
    for (int i = 0; i < 1000 && seen.size() < count; ++i) {
      platform::WindowMessage m;
      while (platform::PeekMessage(&m, true)) {
        if (m.id == 0x464) seen.push_back(static_cast<uint32_t>(m.first));
      }
      if (seen.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return seen;
  };

  // Without the phone software nobody answers the key.
  ASSERT_EQ(platform::OpenNamedEvent(kEvent), platform::Result::kOk);
  ASSERT_EQ(platform::InjectKey(0x7E, 4, 0x100), platform::Result::kOk);
  // No phone-software process is running yet, so the injected key leaves the event unsignalled for
  // 100 ms.
  EXPECT_EQ(platform::WaitNamedEvent(kEvent, 100), platform::Result::kTimedOut);

  testsupport::ProcessOptions options;
  options.program = HANDSET_HANDSETCTL_PATH;
  options.args = {"phone-software"};
  options.env["HANDSET_ROOT"] = handset.root();
  std::string error;
  auto phone = testsupport::AgentProcess::Start(options, &error);
  ASSERT_NE(phone, nullptr) << error;
  const std::string log = handset.root() + "/run/phone-software.log";
  // Waits up to 5 seconds (500 × 10 ms) for the log to show "started", so the keys sent below
  // reach a running process.
  for (int i = 0; i < 500 && ReadAll(log).find("started") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(ReadAll(log).find("started"), std::string::npos);

  platform::ConnectionRequest request;
  request.network = 1;
  request.window = window;
  request.message = 0x464;
  uint32_t handle = 0;
  ASSERT_EQ(platform::RequestConnection(request, &handle), platform::Result::kOk);
  // Status 0x10 is "connected" in NetworkStatusName, so the data call is up before the key is
  // pressed.
  ASSERT_EQ(statuses(1), std::vector<uint32_t>{0x10});

  // The key is sent twice with flags 4 and 6 and extras 0x100 and 0x101. The log check below looks
  // only for the flags-4 entry.
  ASSERT_EQ(platform::InjectKey(0x7E, 4, 0x100), platform::Result::kOk);
  ASSERT_EQ(platform::InjectKey(0x7E, 6, 0x101), platform::Result::kOk);
  EXPECT_EQ(platform::WaitNamedEvent(kEvent, 10000), platform::Result::kOk);
  // Ending the call posts 0x20, "disconnected", to the window that asked for the connection.
  EXPECT_EQ(statuses(1), std::vector<uint32_t>{0x20});
  std::string seen = ReadAll(log);
  EXPECT_NE(seen.find("key 0x7E down flags 0x4 extra 0x100"), std::string::npos) << seen;
  // The first logged entry at or after "started" is also the last one in the log, so exactly one
  // such key was handled after startup.
  EXPECT_EQ(seen.find("key 0x7E down flags 0x4 extra 0x100", seen.find("started")),
            seen.rfind("key 0x7E down flags 0x4 extra 0x100"))
      << "the key before it started is not its business";

  // phone-software exits 0 on SIGTERM. Cleanup runs only when every ASSERT above has passed.
  ASSERT_EQ(kill(phone->pid(), SIGTERM), 0);
  EXPECT_EQ(phone->WaitForExit(std::chrono::seconds(10)), 0);
  platform::ReleaseConnection(handle);
  platform::DestroyHandsetWindow(window);
  platform::UnregisterWindowClass("PhoneSoftwareTestClass");
}

}  // namespace
}  // namespace handsetctl
