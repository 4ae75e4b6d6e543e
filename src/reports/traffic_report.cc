/*
 * Builds the traffic table in one pass over a sorted view of the areas. Each row that is not
 * skipped gets its average, share and daily extremes, and the pass counts the marked rows for the
 * legend at the end. The totals are read from the Reporting object, so they must be computed
 * before the report is written. The heading is written once directly and again through a callback
 * whenever a message part fills up.
 */
#include "reports/traffic_report.h"

#include <algorithm>

#include "platform/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/table_cells.h"

namespace rendo {

namespace {

// Tied to the "%-24s" in the row formats and to the 24 '=' of the rule; they must change together.
constexpr size_t kNameColumns = 24;
constexpr uint32_t kNoMinimumYet = 99999999;

// Called only with a count above zero, giving "(in 1 area)" or "(in 2 areas)".
void write_legend_line(ReportSink& sink, const char* text, uint32_t count) {
  sink.report_text(format("%s (in %lu area", text, lu(count)));
  sink.report_text(count > 1 ? "s)" : ")");
  sink.report_end_line();
}

}  // namespace

AreaOrder traffic_order(const Store& store, char area_sort) {
  AreaOrder rows = table_order(store.areas);
  if (area_sort == '0') return rows;  // the order the areas came in
  const uint32_t days = static_cast<uint32_t>(store.dates.count());
  // The comparison tells exchange_sort when two rows are in the wrong order, so "less than" puts
  // the larger count first, just as "greater than" below puts names in ascending order.
  const auto descending = [](uint32_t a, uint32_t b) { return a < b; };
  exchange_sort(
      rows, [](const AreaStats* area) { return std::string_view(area->name); },
      [](std::string_view a, std::string_view b) {
        return compare_folded(a, b) > 0;
      });
  // The rows are already in name order here. The sorts by count leave equal rows as they stand, so
  // ties stay alphabetical; 'N' and unknown letters keep the name order as it is.
  switch (area_sort) {
    case 'D':
      exchange_sort(
          rows, [](const AreaStats* area) { return area->dupes; }, descending);
      break;
    case 'I':
      exchange_sort(
          rows, [](const AreaStats* area) { return area->echo_in; },
          descending);
      break;
    case 'A':
      // Truncated averages: equal ones keep the name order even when the
      // totals differ.
      exchange_sort(
          rows,
          [&](const AreaStats* area) {
            return days == 0 ? 0 : area->echo_in / days;
          },
          descending);
      break;
    default:
      break;
  }
  return rows;
}

void traffic_heading(Reporting& r) {
  ReportSink& sink = r.sink;
  sink.report_title_block();
  // The widths match the data rows; the last column of seven is there "%6.2f%%", six for the
  // number and one for the percent sign.
  const char* const row_format = " %-24s %7s %7s %7s %7s %7s %7s";
  sink.report_text(format(row_format, "AREA NAME", "TOTAL", "AVERAGE", "DUPES",
                          "MAX/DAY", "MIN/DAY", "TRAFFIC"));
  sink.report_end_line();
  const std::string rule7(7, '=');
  const char* const r7 = rule7.c_str();
  sink.report_text(
      format(row_format, std::string(24, '=').c_str(), r7, r7, r7, r7, r7, r7));
  sink.report_end_line();
}

void write_traffic_report(Reporting& r) {
  ReportSink& sink = r.sink;
  const Options& o = r.options;
  // Ends a part left open by an earlier report before the title changes. The two empty lines that
  // follow then reach the report file but no message part.
  sink.message_close_part();
  sink.set_report_title("EchoMail Traffic");
  sink.report_end_line();
  sink.report_end_line();
  traffic_heading(r);
  // Done after the first heading, so only the headings and subjects of further parts say
  // "(continued)".
  sink.mark_title_continued();

  const AreaOrder order = traffic_order(r.store, o.area_sort);
  // Table rows count towards a message part.
  sink.reset_part_lines();

  const int date_count = r.store.dates.count();
  const uint32_t days = static_cast<uint32_t>(date_count);
  if (date_count > kDailySlots) {
    r.console.print(
        "only the first %d dates used for min/max inbound reporting\n",
        kDailySlots);
  }
  // Only kDailySlots days are kept per area, so the loop over daily_in must stop there; the
  // average still divides by all dates.
  const int slots = std::min(date_count, kDailySlots);

  uint32_t dupe_area_count = 0;
  uint32_t silent_area_count = 0;
  for (const AreaStats* row : order) {
    const AreaStats& area = *row;
    if (is_zero_traffic(area, o.zero_threshold)) continue;
    char dupe_marker = ' ';
    if (area.dupes != 0) {
      dupe_marker = '!';
      ++dupe_area_count;
    }
    char silent_marker = ' ';
    if (area.echo_in == 0) {
      silent_marker = '#';
      ++silent_area_count;
    }
    // Whole-number division: 123 messages in 7 days show as 17.
    const uint32_t average = days == 0 ? 0 : area.echo_in / days;
    float share = 0.0f;
    if (r.traffic_in_total != 0) {
      share = share_percent(area.echo_in, r.traffic_in_total);
    }
    // Under the duplicates sort the column shows the share of duplicates instead, 5 of 14 as
    // 35.71%. Without any duplicates the inbound share stays.
    if (o.area_sort == 'D' && r.traffic_dupes_total != 0) {
      share = share_percent(area.dupes, r.traffic_dupes_total);
    }
    // A slot without inbound mail counts as 0, so an area silent on any of
    // these days has a MIN/DAY of 0.
    uint32_t day_max = 0;
    uint32_t day_min = kNoMinimumYet;
    for (int slot = 0; slot < slots; ++slot) {
      day_max = std::max(day_max, area.daily_in[slot]);
      day_min = std::min(day_min, area.daily_in[slot]);
    }
    // Checked before the row is written and counted after it, so a new part opens only when
    // another row follows, and a table that ends on a full part gets no "continued" footer.
    sink.break_part_if_full(PartEnd::kFooter, [&] { traffic_heading(r); });
    const std::string cell = filled_cell(area.name, kNameColumns, o.filler);
    sink.report_text(format(
        " %-24s %7lu %7lu %7lu %7lu %7lu %6.2f%% %c%c", cell.c_str(),
        lu(area.echo_in), lu(average), lu(area.dupes), lu(day_max), lu(day_min),
        static_cast<double>(share), dupe_marker, silent_marker));
    sink.report_end_line();
    sink.count_part_line();
  }

  sink.report_end_line();
  // The label is padded with spaces, never the filler.
  sink.report_text(format(" %-24s %7lu %7lu %7lu %7s %7s %6.2f%%", "ALL AREAS ",
                          lu(r.traffic_in_total),
                          lu(days == 0 ? 0 : r.traffic_in_total / days),
                          lu(r.traffic_dupes_total), " ", " ", 100.0));
  sink.report_end_line();

  if (dupe_area_count != 0 || silent_area_count != 0) {
    sink.report_end_line();
    if (dupe_area_count != 0) {
      write_legend_line(sink, "  ! = duplicate", dupe_area_count);
    }
    if (silent_area_count != 0) {
      write_legend_line(
          sink,
          "  # = no inbound traffic but local or duplicate traffic exists",
          silent_area_count);
    }
  }
}

}  // namespace rendo
