/*
 * Makes a private folder with a canary file in it, then a temp handset inside that folder, and
 * points the platform's handset root at it. CheckJail later reads the canary back and lists the
 * folder, aborting when the text changed or when any entry other than the canary and the handset
 * root appears.
 */
#include "fuzz/fuzz_sandbox.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/handset_root.h"

namespace fuzz {
namespace {

constexpr const char* kCanaryText = "canary: the agent must never write here\n";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

[[noreturn]] void Violation(const std::string& what) {
  std::fprintf(stderr, "fuzz: path jail violated: %s\n", what.c_str());
  std::abort();
}

}  // namespace

Sandbox::Sandbox() {
  const char* base = getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/handset-fuzz-XXXXXX";
  // mkdtemp fills in the six X's of the template in place, so tmpl holds the new folder's name
  // afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("fuzz: mkdtemp");
    std::abort();
  }
  folder_ = tmpl;
  canary_ = folder_ + "/canary.txt";
  std::ofstream(canary_, std::ios::binary) << kCanaryText;
  // TempHandset makes its folder in the temp folder; point that at the sandbox.
  setenv("TMPDIR", folder_.c_str(), 1);
  RenewHandset();
}

Sandbox::~Sandbox() {
  handset_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void Sandbox::RenewHandset() {
  // Resets first, so the old handset is released before its replacement is made and the root is
  // switched to it.
  handset_.reset();
  handset_ = std::make_unique<testsupport::TempHandset>();
  platform::SetHandsetRoot(handset_->root());
  platform::ReloadDevice();
}

void Sandbox::CheckJail() const {
  if (ReadWhole(canary_) != kCanaryText) Violation("the canary beside the handset changed");
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    const std::string path = entry.path().string();
    if (path != canary_ && path != handset_->root()) Violation("new entry " + path);
  }
}

}  // namespace fuzz
