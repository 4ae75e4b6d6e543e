// ASCII-only case handling. Bytes 128-255 are never changed or folded, so
// texts in any code page keep their bytes.
#pragma once

#include <string>
#include <string_view>

namespace rendo {

inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// True when the texts are equal once 'A'-'Z' are folded to 'a'-'z'.
bool equal_folded(std::string_view a, std::string_view b);

// Orders texts by their folded bytes, compared unsigned; a text that begins
// another sorts first. Returns <0, 0 or >0 like strcmp.
int compare_folded(std::string_view a, std::string_view b);

// The C library's isspace in the "C" locale: space, \t, \n, \v, \f, \r.
inline bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace rendo
