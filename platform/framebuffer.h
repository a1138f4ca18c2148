// Pixel surfaces: the handset's screen and memory surfaces, 0x00RRGGBB per pixel. The screen is
// shared by every process of one handset through HANDSET_ROOT/run/screen.raw, mapped into each:
// a 16-byte header (the bytes "HSCR", then width, height and 0, 32-bit little-endian) followed by
// width x height pixels in host byte order, row after row. Tools read it for screenshots. Writers
// of different regions may run on different threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/window.h"

namespace platform {

class Framebuffer {
 public:
  virtual ~Framebuffer() = default;
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* Row(int y) { return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint32_t* Row(int y) const {
    return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  // Fills the part of `rect` that lies on the surface.
  void Fill(const WindowRect& rect, uint32_t color);

 protected:
  Framebuffer(int width, int height, uint32_t* pixels)
      : width_(width), height_(height), pixels_(pixels) {}

 private:
  int width_;
  int height_;
  uint32_t* pixels_;
};

// The screen of this process's handset (device.ini size), mapped on first use. When run/ cannot
// hold the file, the screen is private memory (the debug output says why).
Framebuffer& Screen();

std::unique_ptr<Framebuffer> NewMemoryFramebuffer(int width, int height);

// A copy of a handset's screen file, for tools. kNotFound when nothing has drawn yet, kInvalid
// for a file that is not a screen.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
Result ReadScreenFile(const std::string& handset_root, ScreenImage* image);

}  // namespace platform
