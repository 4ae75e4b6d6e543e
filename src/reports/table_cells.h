// Pieces shared by the tabular reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rendo {

// A first-column cell: a text shorter than `width` is followed by one space
// and `filler` up to exactly `width` characters; a longer one is kept whole
// and widens its row.
std::string filled_cell(std::string_view text, size_t width, char filler);

// part / total * 100, formed in double precision from the exact counters
// and held in single precision, as the TRAFFIC columns print it.
float share_percent(uint32_t part, uint32_t total);

}  // namespace rendo
