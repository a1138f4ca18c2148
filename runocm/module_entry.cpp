// What runs when librunocm.so is loaded and unloaded, on the thread that loads it (the main
// thread before main() when the program links it, the dlopen caller otherwise). Only the shared
// library holds this file: tests construct the library themselves.
//
// The library's life is a static object rather than a pair of constructor and destructor
// functions. When a program that loaded the library with dlopen ends without unloading it, the
// static objects of every library are destroyed in the reverse order of their making before the
// loader runs any destructor function: this object, made after the platform library's, goes
// while the platform is still whole, where a destructor function would find it gone.
#include "runocm/library.h"

namespace {

struct LibraryLife {
  LibraryLife() {
    try {
      runocm::ConstructLibrary();
    } catch (...) {
      // Loading never fails the program; an export then finds what could be made.
    }
  }
  ~LibraryLife() {
    try {
      runocm::DestroyLibrary();
    } catch (...) {
    }
  }
  LibraryLife(const LibraryLife&) = delete;
  LibraryLife& operator=(const LibraryLife&) = delete;
};

LibraryLife g_life;

}  // namespace
