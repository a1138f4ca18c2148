// The handset of a program that links the handset libraries: they attach to the handset named by
// HANDSET_ROOT while the program loads, before its options are read.
#pragma once

#include <string>

namespace library_client {

// With --handset naming another folder than HANDSET_ROOT, starts the program again with
// HANDSET_ROOT set to it (and returns only when that fails). True when the libraries' handset
// exists; otherwise the reason is printed after "`program`: " and the answer is false.
bool UseChosenHandset(const char* program, const std::string& handset_option, char** argv);

}  // namespace library_client
