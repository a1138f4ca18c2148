// The handset model index (0 to 11), process-wide: 0 until the model name is first read for the
// PC (0x201, or an upload's begin request), rewritten each time it is. The card folder rules
// read it. Touched on the receive thread only.
#pragma once

namespace agent {

int HandsetModelIndex();
void SetHandsetModelIndex(int index);

}  // namespace agent
