// Load and unload: the hidden window on the loading thread, the phone-status watch, the attach
// steps, and the destruction.
#include "qrvcm/library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/message_queue.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/library_fixture.h"
#include "qrvcm/settings_registry.h"
#include "testsupport/run_command.h"

namespace qrvcm {
namespace {

using namespace std::chrono_literals;

// Gives these tests their own suite name. The handset set-up, the loading and the unload at
// teardown all come from LibraryTest.
class Library : public LibraryTest {};

// A handset with no QRVCM key at all. Attach reads no AutoFind, so it keeps its default of 1 and
// fills the port candidates. With no CmdChannel stored and no candidate found, the command channel
// stays empty.
TEST_F(Library, FreshHandsetHasNoKeyAndLoadsWithTheDefaults) {
  UseHandset();
  std::string bytes;
  EXPECT_EQ(platform::ReadRegistryBytes(kLM, kQrvcmKey, "AutoFind", &bytes),
            platform::Result::kNotFound);
  std::vector<std::string> keys;
  EXPECT_EQ(platform::ListRegistrySubkeys(kLM, "Software\\Norvel\\QRVCM", &keys),
            platform::Result::kNotFound)
      << "handsetctl init writes nothing for the library";
  Load();
  ModemConfig c = ReadModemConfig();
  EXPECT_EQ(c.auto_find, 1);
  EXPECT_EQ(c.reserved, 1);
  EXPECT_EQ(c.baud_rate, 115200u);
  EXPECT_EQ(std::u16string(c.type), u"modem");
  EXPECT_EQ(std::u16string(c.dial), u"1501");
  EXPECT_EQ(std::u16string(c.device), u"");
  EXPECT_TRUE(ModemChannel().m_strCmdChannel.Empty()) << "no search finds a port yet";
  // The candidates filled at attach are model code 6's.
  EXPECT_EQ(PortCandidates().m_strNames[0].Get(), u"COM9:");
  EXPECT_EQ(PortCandidates().m_strNames[1].Get(), u"DPR2:");
  EXPECT_TRUE(PortCandidates().m_strNames[2].Empty());
}

// Each row starts from a fresh handset with the manual modem settings (9600, Hayes, COM2:) always
// written, so the row shows whether attach took them. Only AutoFind 0 does, copying COM2: into
// both the port name and the command channel. Otherwise a stored CmdChannel is used as it is, and
// the port name, device and baud rate keep their defaults.
TEST_F(Library, AttachTable) {
  struct Case {
    const char* what;
    std::optional<uint32_t> auto_find;
    std::optional<std::u16string> cmd_channel;
    int32_t auto_find_after;
    std::u16string cmd_channel_after;
    std::u16string port_after;
    std::u16string device_after;
    uint32_t baud_after;
  } cases[] = {
      {"nothing set", std::nullopt, std::nullopt, 1, u"", u"", u"", 115200},
      {"AutoFind 1 with CmdChannel", 1, u"COM7:", 1, u"COM7:", u"", u"", 115200},
      {"no AutoFind, CmdChannel", std::nullopt, u"COM3:", 1, u"COM3:", u"", u"", 115200},
      {"AutoFind 0 takes the modem settings", 0, u"COM7:", 0, u"COM2:", u"COM2:", u"Hayes", 9600},
  };
  for (const Case& c : cases) {
    // Destroys the previous row's instances before the handset changes. On the first pass loaded_
    // is false, so nothing happens.
    Unload();
    UseHandset();
    if (c.auto_find) WriteNumber(kLM, kQrvcmKey, "AutoFind", *c.auto_find);
    if (c.cmd_channel) WriteText(kLM, kDevicePriorityKey, "CmdChannel", *c.cmd_channel);
    WriteNumber(kLM, kQrvcmKey, "Modem_BaudRate", 9600);
    WriteText(kLM, kQrvcmKey, "Modem_DeviceName", u"Hayes");
    WriteText(kLM, kQrvcmKey, "Modem_PortName", u"COM2:");
    Load();
    ModemConfig config = ReadModemConfig();
    EXPECT_EQ(config.auto_find, c.auto_find_after) << c.what;
    EXPECT_EQ(config.baud_rate, c.baud_after) << c.what;
    EXPECT_EQ(std::u16string(config.device), c.device_after) << c.what;
    EXPECT_EQ(ModemChannel().m_strCmdChannel.Get(), c.cmd_channel_after) << c.what;
    EXPECT_EQ(ModemChannel().m_strPortName.Get(), c.port_after) << c.what;
  }
}

// The window is looked up by its class and must be the very handle the connection keeps in m_hWnd.
// After unload that handle is no longer a live window.
TEST_F(Library, HiddenWindowBelongsToTheLoadingThreadAndGoesAtUnload) {
  UseHandset();
  Load();
  platform::WindowHandle window = platform::FindLocalWindow(kHiddenWindowClass);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, DataConnection().m_hWnd.load());
  EXPECT_FALSE(platform::IsWindowVisible(window));
  EXPECT_EQ(platform::TitleOf(window), u"");
  platform::WindowRect rect = platform::WindowRectOf(window);
  EXPECT_EQ(rect.width(), 1);
  EXPECT_EQ(rect.height(), 1);
  Unload();
  EXPECT_FALSE(platform::IsLiveWindow(window));
  EXPECT_EQ(platform::FindLocalWindow(kHiddenWindowClass), nullptr);
}

// A client window of the test's thread that records the library's events.
std::vector<std::pair<uintptr_t, intptr_t>>* g_events = nullptr;

// Records only WM_QRV_NOTIFY, and only while g_events points at a test's vector. The test resets
// g_events before that vector goes out of scope.
intptr_t ClientProcedure(platform::WindowHandle, uint32_t message, uintptr_t first,
                         intptr_t second) {
  if (message == WM_QRV_NOTIFY && g_events != nullptr) g_events->emplace_back(first, second);
  return 0;
}

// Runs this thread's messages until `count` events arrived or `limit` passed.
void PumpUntil(size_t count, std::chrono::milliseconds limit) {
  // Polls rather than blocks: it dispatches every queued message, then sleeps 10 ms. It returns
  // once `count` events have arrived, or at the deadline, so a missing event costs the whole
  // limit.
  auto end = std::chrono::steady_clock::now() + limit;
  while (g_events->size() < count && std::chrono::steady_clock::now() < end) {
    platform::WindowMessage m;
    while (platform::PeekMessage(&m, true)) platform::DispatchWindowMessage(m);
    std::this_thread::sleep_for(10ms);
  }
}

// Status is 0 before load, so the watch starts with bit 0x1000 clear. Writing 0x0020 changes only
// other bits and must give nothing within 500 ms. Then 0x1020 sets the bit and 0x0020 clears it,
// each giving one event with lParam 0.
TEST_F(Library, PhoneStatusWatchReportsBit0x1000Only) {
  UseHandset();
  WriteNumber(kLM, kPhoneStateKey, "Status", 0);
  Load();
  platform::WindowClassSpec spec{"QrvcmTestClient", &ClientProcedure, false};
  platform::RegisterWindowClass(spec);  // kExists on a second run in this process is fine
  platform::WindowSpec client_spec;
  client_spec.class_name = "QrvcmTestClient";
  platform::WindowHandle client = platform::CreateHandsetWindow(client_spec);
  ASSERT_NE(client, nullptr);
  std::vector<std::pair<uintptr_t, intptr_t>> events;
  g_events = &events;
  // Points the library's events at the test's window without calling QrvConnect.
  DataConnection().m_hClientWnd = client;

  // Changed by another writer, as the phone software would.
  WriteNumber(kLM, kPhoneStateKey, "Status", 0x0020);  // other bits: no event
  PumpUntil(1, 500ms);
  EXPECT_TRUE(events.empty());
  WriteNumber(kLM, kPhoneStateKey, "Status", 0x1020);
  PumpUntil(1, 3000ms);
  WriteNumber(kLM, kPhoneStateKey, "Status", 0x0020);
  PumpUntil(2, 3000ms);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(uintptr_t{QRV_EVT_PHONE_FLAG_SET}, intptr_t{0}));
  EXPECT_EQ(events[1], std::make_pair(uintptr_t{QRV_EVT_PHONE_FLAG_CLEAR}, intptr_t{0}));

  // The relay message arrives as event 5 with its first parameter.
  platform::PostWindowMessage(DataConnection().m_hWnd, kRelayMessage, 77, 0);
  PumpUntil(3, 3000ms);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], std::make_pair(uintptr_t{QRV_EVT_RELAY}, intptr_t{77}));

  // After unload no watch is left to post.
  Unload();
  // Had any watch outlived the unload, setting the bit would bring a fourth event. 500 ms of
  // pumping must leave the count at 3.
  WriteNumber(kLM, kPhoneStateKey, "Status", 0x1000);
  PumpUntil(4, 500ms);
  EXPECT_EQ(events.size(), 3u);
  // Reset before the client window goes and before `events` leaves scope, so the procedure no
  // longer records.
  g_events = nullptr;
  platform::DestroyHandsetWindow(client);
}

TEST_F(Library, UnloadWhileTheConnectThreadRunsLeavesTheLibraryMapped) {
  // In a process of its own: the library, once loaded, stays for the rest of that process.
  UseHandset();
  handset::PhoneSettings phone;
  phone.wipi_min = "01612345678";
  SetPhone(phone);
  // Runs a separate client program with the library's path, and the handset root in its
  // environment, so that loading and unloading happen in a fresh process. Its exit code must be 0
  // and its four output lines must match exactly.
  testsupport::CommandOutcome run = testsupport::RunCommand(
      {QRVCM_DLOPEN_CLIENT_PATH, QRVCM_LIBRARY_PATH},
      "HANDSET_QUIET=1 HANDSET_ROOT=" + testsupport::ShellQuote(handset_->root()));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output,
            "connect 0\n"
            "mapped after unload: yes\n"
            "connection requested: yes\n"
            "online after loading again: yes\n");
}

}  // namespace
}  // namespace qrvcm
