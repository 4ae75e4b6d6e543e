/*
 * Checks an address in one pass from left to right, and shortens one by cutting only from its end.
 * Nothing is copied, so what link_address returns is valid only as long as the caller's characters
 * are.
 */
#include "store/fido_address.h"

#include "platform/ascii.h"

namespace rendo {

namespace {

// Moves *pos past a run of at least one decimal digit.
bool digits(std::string_view text, size_t* pos) {
  const size_t start = *pos;
  while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') ++*pos;
  return *pos > start;
}

}  // namespace

bool is_fido_address(std::string_view text) {
  size_t pos = 0;
  if (!digits(text, &pos) || pos == text.size() || text[pos++] != ':') {
    return false;
  }
  if (!digits(text, &pos) || pos == text.size() || text[pos++] != '/') {
    return false;
  }
  if (!digits(text, &pos)) return false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!digits(text, &pos)) return false;
  }
  if (pos < text.size() && text[pos] == '@') {
    ++pos;
    if (pos == text.size()) return false;
    for (; pos < text.size(); ++pos) {
      if (is_blank(text[pos]) || text[pos] == '@') return false;
    }
  }
  return pos == text.size();
}

std::string_view link_address(std::string_view address) {
  const size_t at = address.find('@');
  if (at != std::string_view::npos) address = address.substr(0, at);
  const size_t dot = address.rfind('.');
  // The domain is already gone, so "1:234/7.0@fidonet" ends in ".0" here and becomes "1:234/7",
  // while "1:234/7.10" stays. Without a '/', find gives npos, which is never below dot, and the
  // text keeps its ".0".
  if (dot != std::string_view::npos && address.substr(dot) == ".0" &&
      address.find('/') < dot) {
    address = address.substr(0, dot);
  }
  return address;
}

}  // namespace rendo
