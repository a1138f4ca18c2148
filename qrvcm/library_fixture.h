// For the library's tests: a fresh handset made this process's handset, and the library
// constructed and attached on the test's thread (which then owns the hidden window), destroyed
// again when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "handset/orblib/phone_settings.h"
#include "platform/handset_root.h"
#include "qrvcm/library.h"
#include "testsupport/temp_handset.h"

namespace qrvcm {

class LibraryTest : public ::testing::Test {
 protected:
  // Makes the handset (with `oem_info`) and this process's handset; the library is not loaded.
  void UseHandset(const std::string& oem_info = "ORVANTA LUMENWAVE Test") {
    testsupport::HandsetOptions options;
    options.oem_info = oem_info;
    handset_ = std::make_unique<testsupport::TempHandset>(options);
    platform::SetHandsetRoot(handset_->root());
  }

  // Loads the library the way its load does: construction, then the attach steps.
  void Load() {
    ConstructLibrary();
    AttachLibrary(nullptr);
    loaded_ = true;
  }

  void Unload() {
    if (loaded_) DestroyLibrary();
    loaded_ = false;
  }

  void SetPhone(const handset::PhoneSettings& settings) {
    std::string error;
    ASSERT_TRUE(handset::SavePhoneSettings(handset_->root(), settings, &error)) << error;
  }

  void TearDown() override { Unload(); }

  std::unique_ptr<testsupport::TempHandset> handset_;
  bool loaded_ = false;
};

}  // namespace qrvcm
