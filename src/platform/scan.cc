/*
 * Signed readings on top of scan_u32: the wrapped 32-bit value is reinterpreted, so 4294967295
 * gives -1.
 */
#include "platform/scan.h"

namespace rendo {

bool scan_i32(std::string_view text, size_t* pos, int32_t* value) {
  uint32_t v;
  // On failure *pos and *value are left as they were.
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
