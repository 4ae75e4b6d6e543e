// EchoMail Traffic: one row per area with traffic in the period (inbound
// total, daily average, duplicates, busiest and quietest day, share), the
// total row and the legend of the '!' and '#' markers.
#pragma once

#include "reports/report_driver.h"

namespace rendo {

// Needs the traffic totals of compute_traffic_totals. In message mode the
// table breaks into parts of at most 101 rows.
void write_traffic_report(Reporting& r);

// Every area, with traffic or not, in the order of `area_sort` (-s).
AreaOrder traffic_order(const Store& store, char area_sort);

// The heading block: the title and its underline, the period line, an empty
// line and the two column-head lines. Repeated at the top of every further
// message part.
void traffic_heading(Reporting& r);

}  // namespace rendo
