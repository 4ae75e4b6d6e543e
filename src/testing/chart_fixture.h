// Made-up chart data of any size, for the tests of the drawing side.
#pragma once

#include <cstdint>
#include <string>

#include "chart/chart_data.h"

namespace rendo::testing {

struct MadeUp {
  std::string first = "1994-01-03";
  int days = 14;      // from `first`, one after the other
  int gap_every = 0;  // every n-th day has no record (0: none)
  int areas = 8;
  int links = 4;       // local/unk among them
  int kept_days = 40;  // days with per-area numbers, from the first
  uint64_t scale = 1;  // every count multiplied by it
};

// Traffic that varies from day to day and area to area, always the same
// for the same description; area tags and addresses are plain.
ChartData made_up_data(const MadeUp& shape);

}  // namespace rendo::testing
