/*
 * Turns the bytes of a PNG file into packed 0xRRGGBB pixels, dropping any alpha. One pass over the
 * chunks takes the format from the header and joins the image data; zlib unpacks that in one call,
 * and each row is then unfiltered against the one above it. A failure returns false with `error`
 * set, when `image` may already hold a size. Without zlib, a stub that fails every call takes its
 * place.
 */
#include "testing/png_read.h"

#include <cstdlib>

#ifdef RENDO_HAVE_ZLIB
#include <zlib.h>
#endif

namespace rendo::testing {

#ifdef RENDO_HAVE_ZLIB

namespace {

// The caller makes sure that four bytes lie at `at`. Going through unsigned char keeps a byte of
// 0x80 or more from being sign-extended.
uint32_t be32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. For 10, 20 and 15 the
// estimate is 15 and the distances are 5, 5 and 0, so c is returned.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

bool read_png(std::string_view bytes, Image* image, std::string* error) {
  if (bytes.size() < 8 || bytes.substr(0, 8) != "\x89PNG\r\n\x1a\n") {
    *error = "not a PNG file";
    return false;
  }
  int channels = 0;
  std::string compressed;
  // A chunk takes 12 bytes besides its data: length, type and a checksum, which is stepped over.
  // One that claims more than is left ends the loop, and what was gathered so far is judged below.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = be32(bytes, at);
    if (at + 12 + length > bytes.size()) break;
    const std::string_view type = bytes.substr(at + 4, 4);
    const std::string_view data = bytes.substr(at + 8, length);
    if (type == "IHDR" && length >= 13) {
      image->width = static_cast<int>(be32(data, 0));
      image->height = static_cast<int>(be32(data, 4));
      const int depth = static_cast<unsigned char>(data[8]);
      const int colour = static_cast<unsigned char>(data[9]);
      const int interlace = static_cast<unsigned char>(data[12]);
      channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || interlace != 0) {
        *error = "not an 8-bit RGB(A) image without interlacing";
        return false;
      }
    } else if (type == "IDAT") {
      compressed.append(data);
    }
    at += 12 + length;
  }
  if (channels == 0 || image->width <= 0 || image->height <= 0) {
    *error = "no image header";
    return false;
  }
  const size_t stride = static_cast<size_t>(image->width) * channels;
  // A filter byte precedes each row: two RGB pixels give a stride of 6 and 7 bytes in `raw`.
  std::string raw((stride + 1) * static_cast<size_t>(image->height), '\0');
  uLongf raw_size = raw.size();
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 compressed.size()) != Z_OK ||
      raw_size != raw.size()) {
    *error = "damaged image data";
    return false;
  }
  std::vector<unsigned char> prior(stride, 0), row(stride);
  image->pixels.clear();
  image->pixels.reserve(static_cast<size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y) {
    const unsigned char* line = reinterpret_cast<const unsigned char*>(
        raw.data() + static_cast<size_t>(y) * (stride + 1));
    const int filter = line[0];
    for (size_t i = 0; i < stride; ++i) {
      const int x = line[1 + i];
      const int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
      const int b = prior[i];
      const int c =
          i >= static_cast<size_t>(channels) ? prior[i - channels] : 0;
      int v = x;
      switch (filter) {
        case 1:
          v = x + a;
          break;
        case 2:
          v = x + b;
          break;
        case 3:
          v = x + (a + b) / 2;
          break;
        case 4:
          v = x + paeth(a, b, c);
          break;
        default:
          break;
      }
      // Filters count modulo 256, which the cast applies: 250 + 10 becomes 4.
      row[i] = static_cast<unsigned char>(v);
    }
    for (int px = 0; px < image->width; ++px) {
      const unsigned char* p = &row[static_cast<size_t>(px) * channels];
      image->pixels.push_back(static_cast<uint32_t>(p[0]) << 16 |
                              static_cast<uint32_t>(p[1]) << 8 | p[2]);
    }
    prior = row;
  }
  return true;
}

#else

bool read_png(std::string_view, Image*, std::string* error) {
  *error = "the tests were built without zlib (zlib1g-dev)";
  return false;
}

#endif

}  // namespace rendo::testing
