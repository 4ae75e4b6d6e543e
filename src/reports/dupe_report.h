// Duplicate Statistics: per address that sent duplicates, the areas they
// arrived in with their counts, three to a line, and the grand total.
#pragma once

#include "reports/report_driver.h"

namespace rendo {

// Leaves the address table sorted by address (and by duplicate count under
// -dC) for the rest of the run.
void write_dupe_report(Reporting& r);

}  // namespace rendo
