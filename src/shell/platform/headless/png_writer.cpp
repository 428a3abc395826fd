/*
 * Packs 32-bit pixels into a gap-free RGB buffer, which libpng's simplified API then encodes and
 * writes in one call.
 */
#include "shell/platform/headless/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace karvex {

bool writePngRgb(const std::string& path, const uint32_t* pixels, int width, int height,
                 int stride, std::string& error) {
  // Turning away negative sizes here keeps the size_t casts below from making huge counts of them.
  if (width <= 0 || height <= 0 || stride < width) {
    error = "nothing to write to '" + path + "'";
    return false;
  }
  // Red, green, blue bytes from the blue, green, red, unused pixel words.
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* target = rgb.data() + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = source[x];
      // The shifts work on the word's value: 0x00112233 gives the bytes 11, 22, 33.
      target[3 * x + 0] = static_cast<uint8_t>(pixel >> 16);
      target[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);
      target[3 * x + 2] = static_cast<uint8_t>(pixel);
    }
  }

  png_image image;
  // libpng requires the opaque pointer to be null before a write starts.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The row stride counts components, here equal to bytes; its positive sign means top row first.
  const int written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                              static_cast<png_int_32>(rowBytes), nullptr);
  if (!written) {
    error = "cannot write the PNG file '" + path + "': " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace karvex
