// Duplicate Statistics: per address that sent duplicates, the areas they
// arrived in with their counts, three to a line, and the grand total.
#pragma once

#include "reports/report_driver.h"

namespace rendo {

void write_dupe_report(Reporting& r);

// Every address, by its text (-dN) or by its duplicate count (-dC). The
// sort is stable and starts from the Inbound Distribution's order when that
// report is selected, from the order the addresses came in otherwise: so
// ties (two addresses that read the same once their zones are repaired)
// come out as they always have.
NodeOrder dupe_order(const Store& store, const Options& options);

}  // namespace rendo
