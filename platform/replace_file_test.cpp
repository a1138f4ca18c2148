/*
 * Checks that concurrent replacements of one file are never seen half written, that no temporary
 * is left behind, and that a missing folder fails.
 */
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Four threads alternate two texts of different lengths, fifty times each, while this thread
// reads. Empty is allowed only because a read may come before the first rename.
TEST(ReplaceFileText, WritersOfOneProcessNeverMixTheirTexts) {
  std::string folder = (fs::temp_directory_path() / "replace-file-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/state";
  const std::string a(20000, 'a'), b(30000, 'b');
  std::vector<std::thread> writers;
  for (const std::string* text : {&a, &b, &a, &b}) {
    writers.emplace_back([&path, text] {
      for (int i = 0; i < 50; ++i) EXPECT_EQ(ReplaceFileText(path, *text), Result::kOk);
    });
  }
  for (int i = 0; i < 200; ++i) {
    std::string seen = ReadAll(path);
    EXPECT_TRUE(seen.empty() || seen == a || seen == b) << seen.size() << " bytes";
  }
  for (std::thread& t : writers) t.join();
  std::string last = ReadAll(path);
  EXPECT_TRUE(last == a || last == b);
  // Exactly one entry, the target, shows that every temporary was renamed away.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "no temporary is left";

  // The folder does not exist, so creating the temporary fails and a non-ok Result is expected.
  EXPECT_NE(ReplaceFileText(folder + "/missing/state", "x"), Result::kOk);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace platform
