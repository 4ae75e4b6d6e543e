/*
 * Forms the name cell and the percentage of a table row; a zero total must be ruled out before
 * share_percent is called.
 */
#include "reports/table_cells.h"

namespace rendo {

std::string filled_cell(std::string_view text, size_t width, char filler) {
  std::string cell(text);
  if (text.size() < width) {
    cell += ' ';
    cell.append(width - 1 - text.size(), filler);
  }
  return cell;
}

float share_percent(uint32_t part, uint32_t total) {
  return static_cast<float>(static_cast<double>(part) /
                            static_cast<double>(total) * 100.0);
}

}  // namespace rendo
