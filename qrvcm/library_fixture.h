// For the library's tests: a fresh handset made this process's handset, and the library
// constructed and attached on the test's thread (which then owns the hidden window), destroyed
// again when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "handset/orblib/phone_settings.h"
#include "platform/handset_root.h"
#include "qrvcm/include/qrvcm.h"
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

// What QrvGetModemConfig reports, in buffers of the documented sizes.
struct ModemConfig {
  int32_t auto_find = -1;
  int32_t reserved = 0;
  uint32_t baud_rate = 0;
  char16_t device[256] = {};
  char16_t type[256] = {};
  char16_t dial[256] = {};
  char16_t nai[256] = {};
  char16_t password[256] = {};
};

inline ModemConfig ReadModemConfig() {
  ModemConfig c;
  EXPECT_EQ(QrvGetModemConfig(&c.auto_find, c.device, c.type, &c.reserved, &c.baud_rate, c.dial,
                              c.nai, c.password),
            QRV_OK);
  return c;
}

}  // namespace qrvcm
