#include "agent/app/progress_artwork.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace agent {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRingBlue = 0x1E5AC8;
constexpr uint32_t kEqualizerOrange = 0xFF8C1A;
constexpr uint32_t kTrackGrey = 0xC8CDD6;

// Palette: 0..199 a ramp from white to the ring's blue, 200..255 from white to orange.
constexpr int kBlueSteps = 200;
constexpr int kOrangeBase = 200;
constexpr int kOrangeSteps = 56;

uint32_t Blend(uint32_t from, uint32_t to, double a) {
  auto channel = [&](int shift) {
    double f = (from >> shift) & 0xFF, t = (to >> shift) & 0xFF;
    return static_cast<uint32_t>(std::lround(f + (t - f) * a)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

void SetRamps(platform::IndexedBitmap* bitmap) {
  auto& palette = bitmap->palette();
  for (int k = 0; k < kBlueSteps; ++k) palette[k] = Blend(kWhite, kRingBlue, k / 199.0);
  for (int k = 0; k < kOrangeSteps; ++k) {
    palette[kOrangeBase + k] = Blend(kWhite, kEqualizerOrange, k / 55.0);
  }
}

uint8_t BlueIndex(double a) {
  return static_cast<uint8_t>(std::clamp<long>(std::lround(a * 199.0), 0, 199));
}

// Raises a pixel to at least `index` on the blue ramp (dots may overlap at their edges).
void Darken(platform::IndexedBitmap* bitmap, int x, int y, uint8_t index) {
  uint8_t& p = bitmap->At(x, y);
  if (p < kBlueSteps && index > p) p = index;
}

// One frame at (left, 0): twelve dots on a ring; the head turns 10 degrees per frame and the
// dots behind it fade, and five equalizer bars rise and fall beneath.
void DrawFrame(platform::IndexedBitmap* strip, int frame) {
  const int left = frame * kAnimationFrameWidth;
  const double cx = left + kAnimationFrameWidth / 2.0, cy = 96.0;
  const double ring = 62.0, dot = 11.0;
  const double head = 2.0 * std::numbers::pi * frame / kAnimationFrameCount;
  for (int d = 0; d < 12; ++d) {
    double angle = head - d * (2.0 * std::numbers::pi / 12.0);
    double dx = cx + ring * std::sin(angle), dy = cy - ring * std::cos(angle);
    double strength = 1.0 - 0.8 * d / 11.0;
    for (int y = static_cast<int>(dy - dot - 1); y <= static_cast<int>(dy + dot + 1); ++y) {
      for (int x = static_cast<int>(dx - dot - 1); x <= static_cast<int>(dx + dot + 1); ++x) {
        double distance = std::hypot(x + 0.5 - dx, y + 0.5 - dy);
        double coverage = std::clamp(dot - distance + 0.5, 0.0, 1.0);
        if (coverage > 0) Darken(strip, x, y, BlueIndex(coverage * strength));
      }
    }
  }
  // Equalizer: five bars, each on its own phase, one full swing per 36 frames.
  const int bar_width = 14, gap = 8, base = 214, tallest = 40;
  const int first = left + (kAnimationFrameWidth - (5 * bar_width + 4 * gap)) / 2;
  for (int b = 0; b < 5; ++b) {
    double phase = 2.0 * std::numbers::pi * (frame / 36.0 * 2.0 + b * 0.27);
    int height = 8 + static_cast<int>(std::lround((tallest - 8) * (0.5 + 0.5 * std::sin(phase))));
    int x0 = first + b * (bar_width + gap);
    for (int y = base - height; y < base; ++y) {
      // Lighter toward the top of the bar.
      double shade = 0.55 + 0.45 * (y - (base - height)) / std::max(1, height - 1);
      auto index = static_cast<uint8_t>(kOrangeBase + std::lround(shade * (kOrangeSteps - 1)));
      for (int x = x0; x < x0 + bar_width; ++x) strip->At(x, y) = index;
    }
  }
}

std::unique_ptr<platform::IndexedBitmap> MakeStrip() {
  auto strip = std::make_unique<platform::IndexedBitmap>(
      kAnimationFrameWidth * kAnimationFrameCount, kAnimationFrameHeight);
  SetRamps(strip.get());
  for (int frame = 0; frame < kAnimationFrameCount; ++frame) DrawFrame(strip.get(), frame);
  return strip;
}

// A rounded track with blue diagonal stripes, like a busy progress bar.
std::unique_ptr<platform::IndexedBitmap> MakeBar() {
  auto bar = std::make_unique<platform::IndexedBitmap>(kBarImageWidth, kBarImageHeight);
  SetRamps(bar.get());
  auto& palette = bar->palette();
  constexpr uint8_t kTrack = 255;  // the orange ramp's last entry becomes the track colour
  palette[kTrack] = kTrackGrey;
  const double radius = kBarImageHeight / 2.0;
  for (int y = 0; y < kBarImageHeight; ++y) {
    for (int x = 0; x < kBarImageWidth; ++x) {
      // Distance outside the rounded rectangle's inner line.
      double nx = std::clamp(x + 0.5, radius, kBarImageWidth - radius);
      double distance = std::hypot(x + 0.5 - nx, y + 0.5 - radius);
      if (distance > radius) continue;  // the white corners
      if (distance > radius - 2.0) {
        bar->At(x, y) = kTrack;
        continue;
      }
      bool stripe = ((x + y) / 9) % 2 == 0;
      bar->At(x, y) = BlueIndex(stripe ? 0.9 : 0.45);
    }
  }
  return bar;
}

}  // namespace

std::unique_ptr<platform::IndexedBitmap> LoadAgentBitmap(int id) {
  switch (id) {
    case kAnimationStripId:
      return MakeStrip();
    case kBarImageId:
      return MakeBar();
    default:
      return nullptr;
  }
}

}  // namespace agent
