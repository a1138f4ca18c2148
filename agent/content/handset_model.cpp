/*
 * Keeps the handset model index in one process-wide variable that starts at 0.
 */
#include "agent/content/handset_model.h"

namespace agent {
namespace {
int g_model_index = 0;
}

int HandsetModelIndex() { return g_model_index; }
void SetHandsetModelIndex(int index) { g_model_index = index; }

}  // namespace agent
