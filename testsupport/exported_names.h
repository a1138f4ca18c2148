// The names a shared library offers to a program that looks names up (its defined dynamic
// symbols of code and data), for tests that a library exports exactly its entry points.
#pragma once

#include <set>
#include <string>

namespace testsupport {

std::set<std::string> ExportedNames(const std::string& library);

}  // namespace testsupport
