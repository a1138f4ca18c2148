#include <new>

#include "agent/protocol/command_handler.h"

namespace agent {

bool AllocateLongResult(size_t size, LongResult* result) {
  // One spare byte so that an empty result still owns a block.
  result->data.reset(new (std::nothrow) uint8_t[size + 1]);
  result->size = result->data ? size : 0;
  return result->data != nullptr;
}

}  // namespace agent
