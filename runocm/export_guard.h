// How every export of the library runs its body: no exception leaves the library, and an export
// called while the instance is missing (it could not be made at load) answers its failure code.
#pragma once

#include <cstdint>

#include "runocm/authorize.h"

namespace runocm {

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
