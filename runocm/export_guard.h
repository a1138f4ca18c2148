// How every export of the library runs its body: no exception leaves the library, and an export
// called while the instance is missing (it could not be made at load) answers its failure code.
#pragma once

#include <cstdint>

#include "runocm/authorize.h"

namespace runocm {

// Runs `body()` for an export that needs no instance; anything thrown answers `on_throw`.
template <typename Body>
int32_t NoThrow(int32_t on_throw, Body body) {
  try {
    return body();
  } catch (...) {
    return on_throw;
  }
}

// Runs `body(instance)`; a missing instance or anything thrown answers `on_failure`.
template <typename Body>
int32_t Guarded(int32_t on_failure, Body body) {
  try {
    CAuthorize* instance = Instance();
    if (instance == nullptr) return on_failure;
    return body(*instance);
  } catch (...) {
    return on_failure;
  }
}

}  // namespace runocm
