// What runs when libqrvcm.so is loaded and unloaded, on the thread that loads it (the main
// thread before main() when the program links it, the dlopen caller otherwise). Only the shared
// library holds this file: tests construct and attach the library themselves.
#include "qrvcm/library.h"

extern "C" void* __dso_handle;

namespace {

__attribute__((constructor)) void LoadQrvcm() {
  try {
    qrvcm::ConstructLibrary();
    qrvcm::AttachLibrary(&__dso_handle);
  } catch (...) {
    // Loading never fails the program; an export then finds what could be made.
  }
}

__attribute__((destructor)) void UnloadQrvcm() {
  try {
    qrvcm::DestroyLibrary();
  } catch (...) {
  }
}

}  // namespace
