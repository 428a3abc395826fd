#pragma once
// PNG output of 32-bit surfaces.

#include <cstdint>
#include <string>

namespace karvex {

// Writes width x height pixels of a top-down surface (stride pixels per row, bytes blue,
// green, red, unused) as an 8-bit RGB PNG; the fourth byte is dropped. False with the
// reason in error when the file cannot be written.
bool writePngRgb(const std::string& path, const uint32_t* pixels, int width, int height,
                 int stride, std::string& error);

}  // namespace karvex
