// The instance's fields written by one thread (as the authorisation thread and the hidden window
// do) while exports read them on others: every text read is one whole text, never a mix. Run
// under ThreadSanitizer for the data races.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runocm/include/runocm.h"
#include "runocm/library_fixture.h"

namespace runocm {
namespace {

using Concurrency = PortalTest;

TEST_F(Concurrency, ExportsReadWholeTextsWhileTheFieldsAreRewritten) {
  LoadOnHandset();
  GoOnline();
  CAuthorize& instance = Authorize();
  const std::u16string a(200, u'a'), b(200, u'b');
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) {
      const std::u16string& text = i % 2 == 0 ? a : b;
      instance.m_strUserAgentString.Set(text);
      instance.m_strBrowserVersion.Set(text);
      instance.m_nState = i % 2 == 0 ? ST_CONNECTED : ST_AUTHORIZED;
      if (i % 50 == 0) instance.Reset();
    }
    stop = true;
  });
  std::vector<std::thread> readers;
  std::atomic<int> mixed{0};
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      char16_t text[1024];
      while (!stop) {
        for (auto read : {&RUNOGetUserAgentString, &RUNOGetBrowserVersion}) {
          if (read(text) != 0) continue;
          std::u16string got(text);
          if (!got.empty() && got != a && got != b) ++mixed;
        }
        RUNOSetAppKindNVersion(u"reader");
      }
    });
  }
  writer.join();
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
}  // namespace runocm
