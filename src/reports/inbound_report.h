// Inbound Distribution Statistics: one row per net address that mail came
// from, with its packet bytes, echomail, duplicates, netmail and share of
// the inbound traffic, then the totals row.
#pragma once

#include "reports/report_driver.h"

namespace rendo {

// In message mode the table breaks into parts of at most 101 rows.
void write_inbound_report(Reporting& r);

// Every address, shown or not, in the order of `net_sort` (-n).
NodeOrder inbound_order(const Store& store, char net_sort);

// The heading block: two line ends, the title and its underline, the
// period line, an empty line and the two column-head lines (ECHO OUT with
// -w). Repeated at the top of every further message part.
void inbound_heading(Reporting& r);

}  // namespace rendo
