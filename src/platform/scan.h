// Number reading with the C library's rules, without its undefined corners:
// values that do not fit wrap instead of saturating.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ascii.h"

namespace rendo {

// scanf "%lu": skips blanks, takes an optional '+' or '-', then decimal
// digits accumulated modulo 2^32 ('-' negates modulo 2^32). Without a digit
// nothing counts as read and false is returned. On success *pos is moved
// past the digits. Inline: the log parser reads several numbers per line.
inline bool scan_u32(std::string_view text, size_t* pos, uint32_t* value) {
  auto digit = [&](size_t i) {
    return static_cast<unsigned char>(text[i] - '0') < 10;
  };
  size_t i = *pos;
  bool negative = false;
  if (i == text.size() || !digit(i)) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      ++i;
    }
  }
  const size_t first_digit = i;
  uint32_t v = 0;
  while (i < text.size() && digit(i)) {
    v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    ++i;
  }
  if (i == first_digit) return false;
  *value = negative ? 0u - v : v;
  *pos = i;
  return true;
}

// scanf "%d": as scan_u32, the result taken as a signed 32-bit value.
bool scan_i32(std::string_view text, size_t* pos, int32_t* value);

// atoi: the same reading, 0 when no digit follows.
int32_t parse_atoi(std::string_view text);

}  // namespace rendo
