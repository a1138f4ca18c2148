#include "runocm/library.h"

#include <utility>

namespace runocm {
namespace {

// A plain pointer, destroyed by the unload alone. With a destructor of its own, a program that
// loaded the library with dlopen and ends without unloading it would run that first (its exit
// handlers come before the loader's unload), and the unload would destroy the instance again.
CAuthorize* g_authorize = nullptr;

}  // namespace

void ConstructLibrary() { delete std::exchange(g_authorize, new CAuthorize()); }

void DestroyLibrary() { delete std::exchange(g_authorize, nullptr); }

CAuthorize& Authorize() { return *g_authorize; }

}  // namespace runocm
