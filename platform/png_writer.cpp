/*
 * Turns a buffer of 0x00RRGGBB pixels into an 8-bit RGB PNG at a host path through libpng's write
 * API. It checks the sizes, opens the file, creates the write and info structures, and writes the
 * header. It then packs and writes one row at a time and closes the file, with libpng errors
 * landing at the setjmp.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/errno_result.h"

namespace platform {

Result WritePng(const std::string& host_path, int width, int height,
                std::span<const uint32_t> pixels) {
  // Pixels beyond width * height are ignored. The product is taken in size_t, so large int
  // dimensions do not overflow int.
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return Result::kInvalid;
  }
  FILE* file = std::fopen(host_path.c_str(), "wb");
  if (file == nullptr) return ResultFromErrno(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // Info is only created when the write struct exists, so the single null check covers both
  // allocations.
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    return Result::kNoMemory;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  // libpng reports failures by jumping back here; nothing with a destructor lives in between.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return Result::kIoError;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int x = 0; x < width; ++x) {
      // The top byte is dropped: 0x00336699 gives the row bytes 0x33, 0x66, 0x99.
      row[3 * x] = static_cast<png_byte>(from[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(from[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(from[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The fclose result counts because buffered data may only fail to reach the file when it is
  // closed.
  return std::fclose(file) == 0 ? Result::kOk : Result::kIoError;
}

}  // namespace platform
