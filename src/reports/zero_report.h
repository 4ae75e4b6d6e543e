// Zero Traffic Summary: the areas with no traffic in the report period, or
// none above the -z threshold, four names to a line.
#pragma once

#include "reports/report_driver.h"

namespace rendo {

// Runs after compute_traffic_totals. When no area counts as zero traffic the
// report is one centred line that follows the previous report in its
// message; otherwise it starts a message of its own and ends it.
void write_zero_report(Reporting& r);

}  // namespace rendo
