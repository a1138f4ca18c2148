// A fresh folder of the test's own under the system's temp folder, removed with everything in it
// when the object goes.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
 public:
  // `prefix` starts the folder's name ("sync_e2e" makes /tmp/sync_e2e-XXXXXX). Throws when the
  // folder cannot be made.
  explicit TempFolder(std::string_view prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
