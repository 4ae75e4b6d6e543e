/*
 * Sums the day counters of the period and prints them as labelled lines, with ratios and durations
 * worked out from the sums. Sent echomail appears twice: as the logs counted it, and as calculated
 * from each area's inbound messages and its `dist`. The row helpers share a 39-character label
 * column, which lines the values up.
 */
#include "reports/runtime_report.h"

namespace rendo {

namespace {

// The double constants the durations are scaled by; the day bound is a
// single-precision comparison.
constexpr double kPerHour = 1.0 / 3600;
constexpr double kPerMinute = 1.0 / 60;
constexpr double kPerDay = 1.0 / 24;
constexpr float kHoursInDay = 24.0f;

// The day counters summed over the period, and the calculated outbound.
struct RunTotals : DayCounters {
  uint32_t calc_out = 0;
};

// Adds only the DayCounters part, so calc_out is still 0 here and the caller fills it in.
RunTotals sum_dates(const Store& store) {
  RunTotals t;
  for (int i = 0; i < store.dates.count(); ++i) t += store.dates[i];
  return t;
}

// Each inbound message of an area goes on to `dist` systems.
uint32_t calculated_outbound(const Reporting& r) {
  uint32_t calc_out = 0;
  for (int i = 0; i < r.store.areas.count(); ++i) {
    const AreaStats& area = r.store.areas[i];
    // 100 messages in an area with a dist of 3 count as 300. The arithmetic is unsigned 32-bit and
    // wraps.
    if (area.echo_in != 0) calc_out += area.echo_in * uint32_t{area.dist};
    if (r.options.debug_level > 1) {
      r.console.print("%s in:%lu dist:%u\n", area.name.c_str(),
                      static_cast<unsigned long>(area.echo_in),
                      static_cast<unsigned>(area.dist));
    }
  }
  return calc_out;
}

// Divided exactly, then held in single precision as the report shows it.
float ratio(uint32_t numerator, uint32_t in) {
  // Without inbound mail there is nothing to divide by, and the row reads 1:0.0.
  if (in == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(numerator) /
                            static_cast<double>(in));
}

void row(ReportSink& sink, const std::string& text) {
  sink.report_text(text);
  sink.report_end_line();
}

void count_row(ReportSink& sink, const char* label, uint32_t value) {
  row(sink, format("%39s %lu", label, static_cast<unsigned long>(value)));
}

void ratio_row(ReportSink& sink, const char* label, float value) {
  row(sink, format("%39s 1:%.1f", label, static_cast<double>(value)));
}

void duration_row(ReportSink& sink, const char* label, uint32_t seconds) {
  sink.report_text(format("%39s ", label));
  format_duration(sink, seconds);
}

}  // namespace

// Picks the largest unit that fits: 59 gives "59 seconds", 90 "1.5 minutes", 5400 "1.5 hours" and
// 129600 "1.5 days". Exactly 24 hours still prints as "24.0 hours", because the day bound has to
// be exceeded. A count of 2^31 or more turns negative as a signed value, fails both bounds and
// prints as plain seconds.
std::string duration_text(uint32_t seconds) {
  const int32_t s = static_cast<int32_t>(seconds);
  if (s >= 3600) {
    const float hours = static_cast<float>(s * kPerHour);
    if (hours > kHoursInDay) return format("%.1f days", hours * kPerDay);
    return format("%.1f hours", static_cast<double>(hours));
  }
  if (s >= 60) return format("%.1f minutes", s * kPerMinute);
  return format("%lu seconds", static_cast<unsigned long>(seconds));
}

void format_duration(ReportSink& sink, uint32_t seconds) {
  sink.report_text(duration_text(seconds));
  sink.report_end_line();
}

// Needs at least one date, since the period line reads the first and the last entry of the table.
void write_runtime_report(Reporting& r) {
  ReportSink& sink = r.sink;
  sink.set_report_title("Runtime Statistics");

  RunTotals t = sum_dates(r.store);
  // Must follow sum_dates, whose result replaces the whole of t, and come before ratio_calc, which
  // divides this value.
  t.calc_out = calculated_outbound(r);
  const float ratio_log = ratio(t.echo_sent, t.echo_in);
  const float ratio_calc = ratio(t.calc_out, t.echo_in);

  // As the first report of a run this empty line precedes the header block
  // in the report file.
  sink.report_end_line();
  sink.report_heading(sink.report_title());
  sink.report_end_line();

  const auto& dates = r.store.dates;
  row(sink, format("%39s %s to %s", "Period:", dates[0].date.c_str(),
                   dates[dates.count() - 1].date.c_str()));
  row(sink, format("%39s %lu bytes  (%lu bundles)", "Inbound compressed mail:",
                   static_cast<unsigned long>(t.bundle_bytes),
                   static_cast<unsigned long>(t.bundles)));
  row(sink, format("%39s %lu bytes  (%lu packets)", "Inbound packets:",
                   static_cast<unsigned long>(t.packet_bytes),
                   static_cast<unsigned long>(t.packets)));
  count_row(sink, "Inbound echomail:", t.echo_in);
  count_row(sink, "Outbound echomail [log]:", t.echo_sent);
  ratio_row(sink, "Inbound:Outbound ratio [log]:", ratio_log);
  // Both calculated rows are left out together when no area with inbound mail has a nonzero dist.
  if (t.calc_out != 0) {
    count_row(sink, "Outbound echomail [calc]:", t.calc_out);
    ratio_row(sink, "Inbound:Outbound ratio [calc]:", ratio_calc);
  }
  count_row(sink, "Duplicate echomail:", t.dupes);
  count_row(sink, "Inbound netmail:", t.net_in);
  count_row(sink, "Outbound netmail:", t.net_out);
  count_row(sink, "Number of runs:", t.runs);
  duration_row(sink, "Total processing time:", t.run_time);
  duration_row(sink, "Toss-only time:", t.toss_time);
  duration_row(sink, "Scan-only time:", t.scan_time);
  duration_row(sink, "Toss-Scan time:", t.toss_scan_time);
}

}  // namespace rendo
