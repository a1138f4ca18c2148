// What runs when librunocm.so is loaded and unloaded, on the thread that loads it (the main
// thread before main() when the program links it, the dlopen caller otherwise). Only the shared
// library holds this file: tests construct the library themselves.
#include "runocm/library.h"

namespace {

__attribute__((constructor)) void LoadRunocm() {
  try {
    runocm::ConstructLibrary();
  } catch (...) {
    // Loading never fails the program; an export then finds what could be made.
  }
}

__attribute__((destructor)) void UnloadRunocm() {
  try {
    runocm::DestroyLibrary();
  } catch (...) {
  }
}

}  // namespace
