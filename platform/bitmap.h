// 8-bit bitmaps: one palette index per pixel and a palette of 256 colours (0x00RRGGBB), the form
// in which programs keep their bitmap resources. A bitmap is owned by whoever made it; drawing
// only reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class IndexedBitmap {
 public:
  IndexedBitmap(int width, int height)
      : width_(width),
        height_(height),
        pixels_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t& At(int x, int y) { return pixels_[Index(x, y)]; }
  uint8_t At(int x, int y) const { return pixels_[Index(x, y)]; }
  const uint8_t* Row(int y) const { return &pixels_[Index(0, y)]; }
  std::array<uint32_t, 256>& palette() { return palette_; }
  const std::array<uint32_t, 256>& palette() const { return palette_; }
  // The colour of a pixel through the palette.
  uint32_t Color(int x, int y) const { return palette_[At(x, y)]; }

 private:
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  std::array<uint32_t, 256> palette_{};
};

}  // namespace platform
