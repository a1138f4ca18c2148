// For the portal library's tests: a fresh handset made this process's handset, the carrier
// library constructed and attached on it and the portal library constructed on the test's thread
// (which then owns both hidden windows); both destroyed again when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qrvcm/library_fixture.h"
#include "runocm/library.h"

namespace runocm {

class PortalTest : public qrvcm::LibraryTest {
 protected:
  // Makes the handset and loads both libraries, the carrier library first as the linker does.
  void LoadOnHandset(const std::string& oem_info = "ORVANTA LUMENWAVE Test") {
    UseHandset(oem_info);
    Load();
    ConstructLibrary();
    portal_loaded_ = true;
  }

  void TearDown() override {
    if (portal_loaded_) DestroyLibrary();
    portal_loaded_ = false;
    qrvcm::LibraryTest::TearDown();
  }

  bool portal_loaded_ = false;
};

}  // namespace runocm
