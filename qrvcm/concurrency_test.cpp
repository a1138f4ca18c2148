// The exports are called from any thread while the loading thread runs the hidden window's
// procedure and another thread composes the header. Run under ThreadSanitizer (the tsan preset)
// this shows the state is shared without data races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/message_queue.h"
#include "qrvcm/include/qrvcm.h"
#include "qrvcm/library_fixture.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {
namespace {

class Concurrency : public LibraryTest {};

TEST_F(Concurrency, ExportsWindowProcedureAndCompositionShareTheState) {
  UseHandset();
  Load();
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // Client threads.
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200 && !stop; ++i) {
        std::u16string name = u"setting " + std::u16string(1, static_cast<char16_t>(u'a' + t));
        QrvSetInternetSettingInfo(name.c_str(), u"connection");
        QrvSetProxyInfo(i % 2, u"proxy", u"8080");
        int32_t auto_find = 0, reserved = 0;
        uint32_t baud = 0;
        char16_t a[256], b[256], c[256], d[256], e[256];
        QrvGetModemConfig(&auto_find, a, b, &reserved, &baud, c, d, e);
        char16_t header[256];
        QrvGetUserAgentHeader(header);
        QrvGetCurState();
        QrvIsOnline();
      }
    });
  }
  // A thread composing the header, as the connect thread does.
  threads.emplace_back([&] {
    for (int i = 0; i < 5 && !stop; ++i) {
      ModemChannel().m_strMin.Set(i % 2 == 0 ? u"01612345678" : u"0101234567");
      DataConnection().ComposeUserAgentHeader(ModemChannel());
    }
  });
  // The loading thread runs the hidden window's messages meanwhile.
  for (int i = 0; i < 50; ++i) {
    platform::PostWindowMessage(DataConnection().m_hWnd, kRelayMessage, static_cast<uintptr_t>(i),
                                0);
    platform::WindowMessage m;
    while (platform::PeekMessage(&m, true)) platform::DispatchWindowMessage(m);
  }
  for (std::thread& t : threads) t.join();
  stop = true;
  std::u16string header = DataConnection().m_strUserAgentHeader.Get();
  EXPECT_TRUE(header == u"JMB22LW01031024032022111612345678;;;;;" ||
              header == u"01022LW01031024032022111601234567;;;;;")
      << "a header is always one whole composition";
}

}  // namespace
}  // namespace qrvcm
