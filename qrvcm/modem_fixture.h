// For the command channel's tests: a handset whose stored command channel is "COM7:", where the
// handset's modem runs on a thread of the test, and the library loaded on it (model code 1: the
// modem is asked). The modem's answers change through its live settings (Change).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "handset/modem/pty_modem.h"
#include "qrvcm/library_fixture.h"
#include "qrvcm/model_code.h"
#include "qrvcm/settings_registry.h"

namespace qrvcm {

class ModemTest : public LibraryTest {
 protected:
  void SetUp() override {
    UseHandset();
    WriteText(kLM, kDevicePriorityKey, "CmdChannel", u"COM7:");
    settings_.time = "20261213061715";
    StartModem();
    BeforeLoad();
    Load();
    ASSERT_EQ(CurrentModelCode(), 1);
  }

  void TearDown() override {
    Unload();
    modem_.Close();
  }

  // What a test sets up on the handset before the library loads.
  virtual void BeforeLoad() {}

  // The modem on "COM7:" with settings_, served on its own thread.
  void StartModem() {
    std::string error;
    ASSERT_TRUE(modem_.Open("COM7:", settings_, &error)) << error;
    ASSERT_TRUE(modem_.StartThread(&error)) << error;
  }

  // Edits settings_ and gives them to the running modem, which answers the next command so.
  void Change(const std::function<void(handset::ModemSettings*)>& edit) {
    edit(&settings_);
    std::string error;
    ASSERT_TRUE(handset::SaveModemSettings(modem_.settings_file(), settings_, &error)) << error;
  }

  handset::ModemSettings settings_;
  handset::PtyModem modem_;
};

}  // namespace qrvcm
