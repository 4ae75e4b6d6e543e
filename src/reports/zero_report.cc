#include "reports/zero_report.h"

#include "reports/traffic_report.h"

namespace rendo {

namespace {

constexpr int16_t kNewLine = 999;  // names_on_line: the next name starts one
constexpr int16_t kNamesPerLine = 4;
constexpr size_t kNameCell = 16;

void write_names(Reporting& r) {
  ReportSink& sink = r.sink;
  const uint32_t z = r.options.zero_threshold;
  int16_t names_on_line = kNewLine;
  // Ended lines count towards a message part, the empty one under the count
  // line too: the first part holds at most 100 names lines, later ones 101.
  sink.reset_part_lines();
  for (const AreaStats* row : zero_order(r.store, r.options)) {
    const AreaStats& area = *row;
    if (!is_zero_traffic(area, z)) continue;
    if (names_on_line >= kNamesPerLine) {
      sink.report_end_line();
      names_on_line = 0;
      sink.count_part_line();
      sink.break_part_if_full(PartEnd::kFooter,
                              [&] { sink.report_title_block(); });
    }
    sink.report_text(format(" %-16s", area.name.c_str()));
    ++names_on_line;
    // A long name is written whole and ends its line.
    if (area.name.size() > kNameCell) names_on_line = kNewLine;
  }
}

}  // namespace

AreaOrder zero_order(const Store& store, const Options& options) {
  if (options.report_traffic) return traffic_order(store, options.area_sort);
  return table_order(store.areas);
}

void write_zero_report(Reporting& r) {
  ReportSink& sink = r.sink;
  const uint32_t z = r.options.zero_threshold;
  sink.set_report_title("Zero Traffic Summary");
  if (r.zero_area_count != 0) sink.message_close_part();
  sink.report_end_line();
  sink.report_end_line();
  if (r.areas_read == 0) {
    r.console.print("(%s) results are questionable without areas.bbs\n",
                    sink.report_title().c_str());
  }
  if (r.zero_area_count != 0) sink.report_title_block();
  sink.set_report_title("Zero Traffic Summary (continued)");

  const int area_count = r.store.areas.count();
  if (r.zero_area_count == 0) {
    // z + 1 wraps like the 32-bit int it was: -z40000 reads -25535.
    sink.report_centered(
        format(" All %d EchoMail areas indicate %d or more messages",
               area_count, static_cast<int32_t>(z + 1u)));
    return;
  }

  if (z != 0) {
    sink.report_text(
        format(" %d of %d areas had traffic of %lu or less "
               "messages during the report period.",
               r.zero_area_count, area_count, static_cast<unsigned long>(z)));
  } else {
    sink.report_text(
        format(" %d of %d areas had no traffic during the report period.",
               r.zero_area_count, area_count));
  }
  sink.report_end_line();
  write_names(r);
  sink.report_end_line();
  sink.message_close_part();
}

}  // namespace rendo
