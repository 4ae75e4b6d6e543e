#include "platform/scan.h"

#include "platform/ascii.h"

namespace rendo {

bool scan_u32(std::string_view text, size_t* pos, uint32_t* value) {
  size_t i = *pos;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  size_t first_digit = i;
  uint32_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    ++i;
  }
  if (i == first_digit) return false;
  *value = negative ? 0u - v : v;
  *pos = i;
  return true;
}

bool scan_i32(std::string_view text, size_t* pos, int32_t* value) {
  uint32_t v;
  if (!scan_u32(text, pos, &v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

int32_t parse_atoi(std::string_view text) {
  size_t pos = 0;
  int32_t value = 0;
  return scan_i32(text, &pos, &value) ? value : 0;
}

}  // namespace rendo
