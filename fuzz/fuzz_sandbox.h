// A sandbox for fuzz targets that touch a handset: a private folder holding a temp handset and a
// canary file beside it. After each input the target calls CheckJail, which aborts the process
// when the canary changed or anything appeared beside the handset, so an escape from the path
// jail is reported as a crash with the input that caused it. One per process; fuzzer thread only.
#pragma once

#include <memory>
#include <string>

#include "testsupport/temp_handset.h"

namespace fuzz {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const testsupport::TempHandset& handset() const { return *handset_; }
  // Aborts with a message when the canary or the sandbox folder changed.
  void CheckJail() const;
  // Replaces the handset with a fresh one, so that files left by earlier inputs don't pile up.
  void RenewHandset();

 private:
  std::string folder_;
  std::string canary_;
  std::unique_ptr<testsupport::TempHandset> handset_;
};

}  // namespace fuzz
