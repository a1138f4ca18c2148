/*
 * Runs nm -D --defined-only on the library and keeps the third field of each line whose type
 * letter is T, D, B, R, W or V; lines with fewer than three fields or another letter are skipped.
 */
#include "testsupport/exported_names.h"

#include <sstream>

#include "testsupport/run_command.h"

namespace testsupport {

std::set<std::string> ExportedNames(const std::string& library) {
  std::istringstream lines(RunCommand({"nm", "-D", "--defined-only", library}).output);
  std::set<std::string> names;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name &&
        (type == "T" || type == "D" || type == "B" || type == "R" || type == "W" || type == "V")) {
      names.insert(name);
    }
  }
  return names;
}

}  // namespace testsupport
