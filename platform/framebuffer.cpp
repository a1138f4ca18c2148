/*
 * Provides pixel surfaces backed either by heap memory or by run/screen.raw mapped into every
 * process of one handset. Screen() maps the file once per process at the device.ini size and falls
 * back to a private memory surface when mapping fails. MapScreen rewrites the header and blanks
 * the pixels whenever the file's size or header does not match. ReadScreenFile reads the same
 * layout through a stream for tools, without mapping.
 */
#include "platform/framebuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/debug.h"
#include "platform/display.h"
#include "platform/handset_root.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr size_t kHeaderBytes = 16;
constexpr char kMagic[4] = {'H', 'S', 'C', 'R'};

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The product is taken in size_t: 480 x 800 gives 1,536,000 bytes.
size_t PixelBytes(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t);
}

class MemoryFramebuffer : public Framebuffer {
 public:
  // The base class takes the raw pointer before storage_ takes ownership; the heap block never
  // moves, so the pointer stays valid for the object's life.
  MemoryFramebuffer(int width, int height, std::unique_ptr<uint32_t[]> pixels)
      : Framebuffer(width, height, pixels.get()), storage_(std::move(pixels)) {}

 private:
  std::unique_ptr<uint32_t[]> storage_;
};

class MappedFramebuffer : public Framebuffer {
 public:
  MappedFramebuffer(int width, int height, uint8_t* mapping)
      : Framebuffer(width, height, reinterpret_cast<uint32_t*>(mapping + kHeaderBytes)) {}
};

Framebuffer* MapScreen(int width, int height) {
  if (HandsetRoot().empty() || !EnsureRunDir()) return nullptr;
  std::string path = RunDir() + "/screen.raw";
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.valid()) return nullptr;
  // For 480 x 800 this is 16 + 1,536,000 = 1,536,016 bytes.
  size_t size = kHeaderBytes + PixelBytes(width, height);
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return nullptr;
  // A size mismatch means a new file or one written at another screen size. ftruncate fixes the
  // size, and the header check below then rewrites the header.
  bool fresh = static_cast<size_t>(st.st_size) != size;
  if (fresh && ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return nullptr;
  // MAP_SHARED makes drawing visible in the file and to the other processes. The mapping outlives
  // the descriptor, which UniqueFd closes on return.
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* bytes = static_cast<uint8_t*>(mapping);
  if (fresh || std::memcmp(bytes, kMagic, 4) != 0 ||
      GetLe32(bytes + 4) != static_cast<uint32_t>(width) ||
      GetLe32(bytes + 8) != static_cast<uint32_t>(height)) {
    // A screen that nothing has drawn on yet is black.
    std::memset(bytes + kHeaderBytes, 0, PixelBytes(width, height));
    std::memcpy(bytes, kMagic, 4);
    PutLe32(bytes + 4, static_cast<uint32_t>(width));
    PutLe32(bytes + 8, static_cast<uint32_t>(height));
    PutLe32(bytes + 12, 0);
  }
  return new MappedFramebuffer(width, height, bytes);
}

}  // namespace

void Framebuffer::Fill(const WindowRect& rect, uint32_t color) {
  // Clamping to the surface means a rectangle partly off-screen fills only its visible part, and
  // one wholly off-screen fills no rows.
  int left = std::max(rect.left, 0), right = std::min(rect.right, width_);
  int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, height_);
  for (int y = top; y < bottom; ++y) std::fill(Row(y) + left, Row(y) + right, color);
}

Framebuffer& Screen() {
  // Never unmapped: the animation may draw while the process ends.
  static Framebuffer* screen = [] {
    int width = ScreenWidth(), height = ScreenHeight();
    Framebuffer* mapped = MapScreen(width, height);
    if (mapped != nullptr) return mapped;
    DebugPrint("screen: run/screen.raw cannot be mapped; drawing into private memory");
    // The memory surface is released from its unique_ptr, because the static pointer is never
    // deleted.
    return NewMemoryFramebuffer(width, height).release();
  }();
  return *screen;
}

std::unique_ptr<Framebuffer> NewMemoryFramebuffer(int width, int height) {
  auto pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(width) * height);
  return std::make_unique<MemoryFramebuffer>(width, height, std::move(pixels));
}

Result ReadScreenFile(const std::string& handset_root, ScreenImage* image) {
  std::ifstream in(handset_root + "/run/screen.raw", std::ios::binary);
  if (!in) return Result::kNotFound;
  uint8_t header[kHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(header), kHeaderBytes) ||
      std::memcmp(header, kMagic, 4) != 0) {
    return Result::kInvalid;
  }
  uint32_t width = GetLe32(header + 4), height = GetLe32(header + 8);
  // The 8192 limit matches the screen_width and screen_height range in the device profile, and it
  // rejects a garbled header before any large resize.
  if (width == 0 || height == 0 || width > 8192 || height > 8192) return Result::kInvalid;
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels.resize(static_cast<size_t>(width) * height);
  // A file shorter than its header claims is reported as kInvalid.
  if (!in.read(reinterpret_cast<char*>(image->pixels.data()),
               static_cast<std::streamsize>(PixelBytes(image->width, image->height)))) {
    return Result::kInvalid;
  }
  return Result::kOk;
}

}  // namespace platform
