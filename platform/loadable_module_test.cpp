/*
 * Checks LoadHandsetModule against a real host library copied into a temporary handset's fs/ tree.
 * It covers loading by handset path with case and separators ignored, entry lookup, one shared
 * instance per file with counted unloads, fresh loads after the file is replaced, and refusal of
 * links, folders and paths that leave fs/. Before each test body runs, the fixture points the
 * handset root at a new temporary handset and places the copy at Windows/Probe.dll.
 */
#include "platform/loadable_module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ini.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/handset_root.h"
#include "testsupport/temp_handset.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// A real library of the host to stand for a handset library: the INI reader's, found where this
// process mapped it.
std::string HostLibrary() {
  // dladdr reports which mapped file holds ini_parse_string; a zero answer or a missing file name
  // gives the empty string, which SetUp rejects.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ini_parse_string), &info) == 0 || info.dli_fname == nullptr)
    return {};
  // canonical resolves any symbolic links, so the path names the library file itself.
  return fs::canonical(info.dli_fname).string();
}

class LoadableModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = HostLibrary();
    ASSERT_FALSE(library_.empty());
    SetHandsetRoot(handset_.root());
    ReloadDevice();
    // Stored as Probe.dll in Windows/ but loaded as probe.dll, PROBE.DLL and so on, so every
    // successful load also exercises case-ignoring lookup.
    fs::copy_file(library_, handset_.fs() + "/Windows/Probe.dll");
  }

  testsupport::TempHandset handset_;
  std::string library_;
};

TEST_F(LoadableModuleTest, LoadsByHandsetPathFindsEntriesAndUnloads) {
  HandsetModule* module = nullptr;
  ASSERT_EQ(LoadHandsetModule(u"\\windows\\probe.dll", &module), Result::kOk);
  void* entry = nullptr;
  EXPECT_EQ(FindModuleEntry(module, "ini_parse_string", &entry), Result::kOk);
  EXPECT_NE(entry, nullptr);
  // A copy of the file is a library of its own, not the one this process already maps.
  EXPECT_NE(entry, reinterpret_cast<void*>(&ini_parse_string));
  // An entry the library does not export fails with kNotFound, and the next line checks that entry
  // is cleared rather than left at its earlier value.
  EXPECT_EQ(FindModuleEntry(module, "WNICStatus", &entry), Result::kNotFound);
  EXPECT_EQ(entry, nullptr);
  UnloadHandsetModule(module);
  UnloadHandsetModule(nullptr);
}

TEST_F(LoadableModuleTest, SameFileTwiceIsOneInstance) {
  HandsetModule* first = nullptr;
  HandsetModule* second = nullptr;
  ASSERT_EQ(LoadHandsetModule(u"\\Windows\\probe.dll", &first), Result::kOk);
  // A different spelling of the same file, with forward slashes and upper case, must reach the
  // same instance.
  ASSERT_EQ(LoadHandsetModule(u"/WINDOWS/PROBE.DLL", &second), Result::kOk);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(FindModuleEntry(first, "ini_parse_string", &a), Result::kOk);
  ASSERT_EQ(FindModuleEntry(second, "ini_parse_string", &b), Result::kOk);
  EXPECT_EQ(a, b);
  UnloadHandsetModule(first);
  // The second load still holds the library.
  ASSERT_EQ(FindModuleEntry(second, "ini_parse_string", &b), Result::kOk);
  EXPECT_EQ(a, b);
  UnloadHandsetModule(second);
}

TEST_F(LoadableModuleTest, FileReplacedAfterUnloadIsLoadedAfresh) {
  // Many rounds: names the loader was given must never come back naming another file.
  for (int round = 0; round < 20; ++round) {
    const std::string name = handset_.fs() + "/Windows/Probe.dll";
    fs::remove(name);
    if (round % 2 == 0) {
      fs::copy_file(library_, name);
    } else {
      // Odd rounds put plain text at the same name, which the host loader must reject as kInvalid.
      std::ofstream(name) << "not a library";
    }
    HandsetModule* module = nullptr;
    Result r = LoadHandsetModule(u"\\windows\\probe.dll", &module);
    if (round % 2 == 0) {
      ASSERT_EQ(r, Result::kOk) << "round " << round;
      void* entry = nullptr;
      EXPECT_EQ(FindModuleEntry(module, "ini_parse_string", &entry), Result::kOk);
      UnloadHandsetModule(module);
    } else {
      EXPECT_EQ(r, Result::kInvalid) << "round " << round;
      EXPECT_EQ(module, nullptr);
    }
  }
}

TEST_F(LoadableModuleTest, NothingOutsideFsIsLoaded) {
  // The library sits beside fs/ and a link inside fs/ points at it.
  fs::copy_file(library_, handset_.root() + "/outside.dll");
  fs::create_symlink(handset_.root() + "/outside.dll", handset_.fs() + "/Windows/link.dll");
  fs::create_directory_symlink(handset_.root(), handset_.fs() + "/Windows/up");
  fs::create_directory(handset_.fs() + "/Windows/folder.dll");
  struct Case {
    std::u16string path;
    Result expected;
  };
  const Case cases[] = {
      {u"\\windows\\link.dll", Result::kNotFound},
      {u"\\windows\\up\\outside.dll", Result::kNotFound},
      {u"\\..\\outside.dll", Result::kAccessDenied},
      {u"\\windows\\..\\..\\outside.dll", Result::kAccessDenied},
      {u"\\windows\\missing.dll", Result::kNotFound},
      {u"\\nowhere\\probe.dll", Result::kNotFound},
      {u"\\windows\\folder.dll", Result::kIsDirectory},
      {u"\\", Result::kAccessDenied},
  };
  for (const Case& c : cases) {
    // Starts non-null so that the check below proves a failed load writes null rather than leaving
    // the output untouched.
    HandsetModule* module = reinterpret_cast<HandsetModule*>(1);
    EXPECT_EQ(LoadHandsetModule(c.path, &module), c.expected)
        << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(module, nullptr);
  }
}

}  // namespace
}  // namespace platform
