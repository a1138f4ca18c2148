// The agent's bitmap resources, drawn in code: 240, the progress animation strip (36 frames of
// 330 x 236 side by side, a spinning ring over a little equalizer), and 239, the bar beneath it
// (246 x 26). Both are 8 bits per pixel on a white ground. The caller owns what it loads.
#pragma once

#include <memory>

#include "platform/bitmap.h"

namespace agent {

inline constexpr int kAnimationStripId = 240;
inline constexpr int kBarImageId = 239;

inline constexpr int kAnimationFrameWidth = 330;
inline constexpr int kAnimationFrameHeight = 236;
inline constexpr int kAnimationFrameCount = 36;
inline constexpr int kBarImageWidth = 246;
inline constexpr int kBarImageHeight = 26;

// Null for an id the agent has no bitmap for.
std::unique_ptr<platform::IndexedBitmap> LoadAgentBitmap(int id);

}  // namespace agent
