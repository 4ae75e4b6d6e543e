// The scanning that every log line passes through, eight bytes at a time
// where it can: words, dots, blanks, literals and the numbers of the
// grammar, with C's "%lu" and "%s" rules.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/scan.h"

namespace rendo {

static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline size_t skip_blanks(std::string_view text, size_t pos) {
  // Mostly there is one blank or none.
  if (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos == text.size() || !is_blank(text[pos])) return pos;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  return pos;
}

// The position of the first blank at or after `pos`, or the end.
inline size_t word_end(std::string_view text, size_t pos) {
  for (; pos + 8 <= text.size(); pos += 8) {
    const uint64_t w = load8(text.data() + pos);
    // The high bits of the bytes below 0x21, the blanks among them; a byte
    // just after one of them may be marked too, so each is checked.
    for (uint64_t m = (w - kOnes * 0x21) & ~w & kHighBits; m != 0; m &= m - 1) {
      const size_t at = pos + (std::countr_zero(m) >> 3);
      if (is_blank(text[at])) return at;
    }
  }
  while (pos < text.size() && !is_blank(text[pos])) ++pos;
  return pos;
}

inline size_t skip_dots(std::string_view text, size_t pos) {
  for (; pos + 8 <= text.size(); pos += 8) {
    if (uint64_t x = load8(text.data() + pos) ^ (kOnes * '.')) {
      return pos + (std::countr_zero(x) >> 3);
    }
  }
  while (pos < text.size() && text[pos] == '.') ++pos;
  return pos;
}

// `w` with its bytes 'a'-'z' made upper case.
inline uint64_t upper_ascii(uint64_t w) {
  const uint64_t low = w & ~kHighBits;
  const uint64_t from_a = low + kOnes * (0x80 - 'a');
  const uint64_t past_z = low + kOnes * (0x80 - 'z' - 1);
  const uint64_t lower = from_a & ~past_z & ~w & kHighBits;
  return w & ~(lower >> 2);
}

// The low n bytes of a word (n from 1 to 8), the others zero.
inline uint64_t low_bytes(uint64_t w, size_t n) {
  return w & (~uint64_t{0} >> (8 * (8 - n)));
}

// `text` with 'a'-'z' made upper case, in *buffer, which only grows: no
// allocation once it has held a tag that long.
inline std::string_view copy_upper(std::string_view text, std::string* buffer) {
  const size_t n = text.size();
  if (buffer->size() < n) buffer->resize(n);
  char* to = buffer->data();
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) to[i] = ascii_upper(text[i]);
  } else {
    for (size_t i = 0; i + 8 < n; i += 8) {
      const uint64_t w = upper_ascii(load8(text.data() + i));
      std::memcpy(to + i, &w, 8);
    }
    // The last eight bytes, overlapping the word before.
    const uint64_t w = upper_ascii(load8(text.data() + n - 8));
    std::memcpy(to + n - 8, &w, 8);
  }
  return std::string_view(to, n);
}

// Where `marker` first stands in `text`, or npos, as text.find(marker)
// tells. Eight places at a time are tested for its first two bytes,
// instead of a library search started again at every blank.
inline size_t find_marker(std::string_view text, std::string_view marker) {
  const size_t m = marker.size();
  if (m < 2) return text.find(marker);
  if (m > text.size()) return std::string_view::npos;
  const size_t last = text.size() - m;  // the last place it can begin
  const uint64_t first = kOnes * static_cast<unsigned char>(marker[0]);
  const uint64_t second = kOnes * static_cast<unsigned char>(marker[1]);
  size_t i = 0;
  // Both words must be readable: the second begins a byte on.
  for (; i + 9 <= text.size() && i <= last; i += 8) {
    const uint64_t a = load8(text.data() + i) ^ first;
    const uint64_t b = load8(text.data() + i + 1) ^ second;
    // A zero byte in a | b: the two bytes match there (the lowest such
    // byte exactly, later ones perhaps falsely).
    const uint64_t x = a | b;
    for (uint64_t z = (x - kOnes) & ~x & kHighBits; z != 0; z &= z - 1) {
      const size_t at = i + (std::countr_zero(z) >> 3);
      if (at > last) return std::string_view::npos;
      if (std::memcmp(text.data() + at, marker.data(), m) == 0) return at;
    }
  }
  for (; i <= last; ++i) {
    if (std::memcmp(text.data() + i, marker.data(), m) == 0) return i;
  }
  return std::string_view::npos;
}

// Where ".PKT ", " S=", " D=" and " O=" first stand in a packet line (npos
// where not), as find_marker tells for each: found in one pass over the
// line's '.' and '=' bytes, of which it has few.
struct PacketMarks {
  size_t packet = std::string_view::npos;
  size_t size = std::string_view::npos;
  size_t dest = std::string_view::npos;
  size_t origin = std::string_view::npos;
};
inline PacketMarks find_packet_marks(std::string_view line) {
  PacketMarks marks;
  const char* data = line.data();
  const size_t n = line.size();
  int missing = 4;
  auto note = [&](size_t* mark, size_t at) {
    if (*mark == std::string_view::npos) {
      *mark = at;
      --missing;
    }
  };
  auto byte_at = [&](size_t i) {
    if (data[i] == '=') {
      if (i < 2 || data[i - 2] != ' ') return;
      if (data[i - 1] == 'S') note(&marks.size, i - 2);
      if (data[i - 1] == 'D') note(&marks.dest, i - 2);
      if (data[i - 1] == 'O') note(&marks.origin, i - 2);
    } else if (data[i] == '.' && n - i >= 5 &&
               std::memcmp(data + i + 1, "PKT ", 4) == 0) {
      note(&marks.packet, i);
    }
  };
  if (n < 8) {
    for (size_t i = 0; i < n; ++i) byte_at(i);
    return marks;
  }
  // Word by word, the last one overlapping the one before (a place seen
  // twice is noted once); the lowest marked byte of a word is an '=' or a
  // '.', later ones perhaps not.
  for (size_t i = 0; i < n && missing > 0; i += 8) {
    if (i + 8 > n) i = n - 8;
    const uint64_t w = load8(data + i);
    const uint64_t x = w ^ (kOnes * '='), y = w ^ (kOnes * '.');
    const uint64_t z = ((x - kOnes) & ~x) | ((y - kOnes) & ~y);
    for (uint64_t m = z & kHighBits; m != 0; m &= m - 1) {
      byte_at(i + (std::countr_zero(m) >> 3));
    }
  }
  return marks;
}

// Takes words from the front of a line as next_word does, keeping only a
// position, which is always at a non-blank or the end.
struct Words {
  std::string_view line;
  size_t pos;
  std::string_view next() {
    const size_t start = pos;
    const size_t end = word_end(line, start);
    pos = skip_blanks(line, end);
    return std::string_view(line.data() + start, end - start);
  }
};

// Matches `literal` at *pos as a scanf format would: a blank in it matches
// any run of blanks (none too), every other byte itself. *pos moves past
// the match. Every blank of `literal` is followed by a non-blank.
template <size_t N>
inline bool match_literal(std::string_view text, size_t* pos,
                          const char (&literal)[N]) {
  constexpr size_t n = N - 1;
  static_assert(n >= 4 && n <= 16);
  // Vorn writes single blanks, so the literal mostly stands there as it is:
  // compared by its first and last (overlapping) words.
  const char* at = text.data() + *pos;
  constexpr size_t half = n >= 8 ? 8 : 4;
  auto word = [](const char* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, half);
    return w;
  };
  if (text.size() - *pos >= n && word(at) == word(literal) &&
      word(at + n - half) == word(literal + n - half)) {
    *pos += n;
    return true;
  }
  size_t i = *pos;
  for (size_t k = 0; k < n; ++k) {
    const char c = literal[k];
    if (c == ' ') {
      i = skip_blanks(text, i);
    } else if (i < text.size() && text[i] == c) {
      ++i;
    } else {
      return false;
    }
  }
  *pos = i;
  return true;
}

// The fields of "+ E AREA ........ 12 (Sent=24) (Dupes=1)" from the area
// tag at `pos` on: the tag as written and the three numbers (0 where not
// read). False when nothing follows the tag and its dots: the line counts
// nothing then.
inline bool scan_echomail(std::string_view line, size_t pos,
                          std::string_view* tag, uint32_t n[3]) {
  Words words{line, pos};
  *tag = words.next();
  pos = words.pos;
  if (pos < line.size() && line[pos] == '#') pos = skip_blanks(line, pos + 1);
  pos = skip_blanks(line, skip_dots(line, pos));
  if (pos == line.size()) return false;
  n[0] = n[1] = n[2] = 0;
  if (scan_u32(line, &pos, &n[0]) && match_literal(line, &pos, " (Sent=") &&
      scan_u32(line, &pos, &n[1]) && match_literal(line, &pos, ") (Dupes=")) {
    scan_u32(line, &pos, &n[2]);
  }
  return true;
}

}  // namespace rendo
