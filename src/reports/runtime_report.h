// Runtime Statistics: the summary of the whole report period (mail in and
// out, duplicates, netmail, runs and their processing times).
#pragma once

#include <cstdint>
#include <string>

#include "output/sink.h"
#include "reports/report_driver.h"

namespace rendo {

// Sums the date table, adds the outbound mail calculated from the areas'
// links, and writes the report. With -qq every area's inbound count and
// link count go to the console first. The date table must not be empty.
void write_runtime_report(Reporting& r);

// A number of seconds as "N seconds", "N.N minutes", "N.N hours" or
// "N.N days". Sums of 2^31 seconds or more read as negative in the range
// tests and so stay in seconds.
std::string duration_text(uint32_t seconds);
// Writes duration_text as the rest of the current line and ends it.
void format_duration(ReportSink& sink, uint32_t seconds);

}  // namespace rendo
