// Number reading with the C library's rules, without its undefined corners:
// values that do not fit wrap instead of saturating.
#pragma once

#include <cstdint>
#include <string_view>

namespace rendo {

// scanf "%lu": skips blanks, takes an optional '+' or '-', then decimal
// digits accumulated modulo 2^32 ('-' negates modulo 2^32). Without a digit
// nothing counts as read and false is returned. On success *pos is moved
// past the digits.
bool scan_u32(std::string_view text, size_t* pos, uint32_t* value);

// scanf "%d": as scan_u32, the result taken as a signed 32-bit value.
bool scan_i32(std::string_view text, size_t* pos, int32_t* value);

// atoi: the same reading, 0 when no digit follows.
int32_t parse_atoi(std::string_view text);

}  // namespace rendo
