// Reads the 8-bit RGB or RGBA, non-interlaced PNG files that a browser's
// screenshot gives, so that a test can look at their pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo::testing {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
};

// False, with `error` set, for anything else, a damaged file, or tests
// built without zlib.
bool read_png(std::string_view bytes, Image* image, std::string* error);

}  // namespace rendo::testing
