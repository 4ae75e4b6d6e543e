// DOS text mode on a block of raw bytes: a CR LF pair reads as LF, a Ctrl-Z
// byte ends the data, every other byte (a lone CR too) passes unchanged; a
// line is read as fgets reads it into a buffer of max_len + 1 characters,
// so a longer line comes in pieces of max_len. Every reader of text files
// cuts its pieces here, whether it reads a file block by block or hands
// whole chunks of a file to other threads.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rendo {

inline constexpr char kDosEndOfFile = 0x1A;

// Pieces of any length: a line is one piece however long it is.
inline constexpr size_t kWholeLine = static_cast<size_t>(-1);

// Where the data of a block ends: before its first Ctrl-Z, if it holds one.
inline size_t text_data_end(const char* data, size_t size) {
  const void* eof = std::memchr(data, kDosEndOfFile, size);
  return eof != nullptr ? static_cast<const char*>(eof) - data : size;
}

struct TextPiece {
  // Up to and including the line feed, when the line ended within the
  // piece; the LF of a CR LF pair is rewritten into the CR's place.
  std::string_view text;
  bool cr_removed = false;  // text mode took a CR away before the LF
  // It goes on with a line that an earlier piece began: set by the
  // readers, which know the piece before.
  bool continued = false;
};

// The first line feed in data[0, size), or nullptr. Lines are short, so
// this looks sixteen bytes at a time without a call; a library memchr
// costs more in getting started than in searching them.
inline const char* find_line_feed(const char* data, size_t size) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf));
    if (mask != 0) return data + i + __builtin_ctz(static_cast<unsigned>(mask));
  }
  for (; i < size; ++i) {
    if (data[i] == '\n') return data + i;
  }
  return nullptr;
#else
  return static_cast<const char*>(std::memchr(data, '\n', size));
#endif
}

// Cuts the piece that begins at data[*pos] out of data[0, size), rewriting
// a CR LF pair in place, and moves *pos past it. `final` tells that the
// data ends at `size`; otherwise more may follow, and when the block ends
// before the piece can be told (no line feed, and fewer than max_len + 1
// bytes left) false is returned and nothing changes. False also when no
// byte is left.
inline bool next_text_piece(char* data, size_t size, size_t* pos,
                            size_t max_len, bool final, TextPiece* piece) {
  char* from = data + *pos;
  const size_t avail = size - *pos;
  if (avail == 0) return false;
  // A line feed further on cannot end this piece; not looking for it keeps
  // a line of many megabytes from being searched again for every piece.
  const size_t span = avail <= max_len ? avail : max_len + 1;
  if (const char* found = find_line_feed(from, span)) {
    const size_t nl = found - from;
    const bool crlf = nl > 0 && from[nl - 1] == '\r';
    if (nl - crlf >= max_len) {
      // Only the bytes before a final CR fit, and they read unchanged.
      *piece = TextPiece{std::string_view(from, max_len), false};
      *pos += max_len;
      return true;
    }
    if (crlf) from[nl - 1] = '\n';
    *piece = TextPiece{std::string_view(from, nl + !crlf), crlf};
    *pos += nl + 1;
    return true;
  }
  if (avail > max_len || final) {
    const size_t len = avail < max_len ? avail : max_len;
    *piece = TextPiece{std::string_view(from, len), false};
    *pos += len;
    return true;
  }
  return false;
}

// A piece's text ends at its first NUL byte, as for the C strings the
// readers take their lines as. The block is searched for NULs once, not
// piece by piece.
class NulCutter {
 public:
  // Forgets what it found: the block's bytes changed.
  void reset() { known_ = false; }
  // `text` (a view into data[0, size)) up to its first NUL.
  std::string_view cut(const char* data, size_t size, std::string_view text) {
    const size_t from = text.data() - data;
    if (!known_ || nul_ < from) {
      const void* nul = std::memchr(text.data(), '\0', size - from);
      nul_ = nul != nullptr ? static_cast<const char*>(nul) - data : size;
      known_ = true;
    }
    return nul_ < from + text.size() ? text.substr(0, nul_ - from) : text;
  }

 private:
  bool known_ = false;
  size_t nul_ = 0;  // the first NUL at or after the last piece that held one
};

}  // namespace rendo
