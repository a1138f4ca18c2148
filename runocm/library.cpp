#include "runocm/library.h"

#include <memory>

namespace runocm {
namespace {

std::unique_ptr<CAuthorize> g_authorize;

}  // namespace

void ConstructLibrary() { g_authorize = std::make_unique<CAuthorize>(); }

void DestroyLibrary() { g_authorize.reset(); }

CAuthorize& Authorize() { return *g_authorize; }

}  // namespace runocm
