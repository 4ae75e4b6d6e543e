// Zero Traffic Summary: the areas with no traffic in the report period, or
// none above the -z threshold, four names to a line.
#pragma once

#include "reports/report_driver.h"

namespace rendo {

// Runs after compute_traffic_totals. When no area counts as zero traffic the
// report is one centred line that follows the previous report in its
// message; otherwise it starts a message of its own and ends it.
void write_zero_report(Reporting& r);

// Every area, in the order the names are listed in: that of the EchoMail
// Traffic report when it is selected, else the order they came in.
AreaOrder zero_order(const Store& store, const Options& options);

}  // namespace rendo
