#include "reports/traffic_report.h"

#include <algorithm>
#include <vector>

#include "platform/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/period_told.h"
#include "reports/table_cells.h"

namespace rendo {

namespace {

constexpr size_t kNameColumns = 24;
constexpr uint32_t kNoMinimumYet = 99999999;

// The columns a period's logs give: TOTAL, AVERAGE and TRAFFIC with the
// inbound echomail of the areas, MAX/DAY and MIN/DAY with it on one of the
// first 40 days, DUPES with their duplicates.
struct Columns {
  explicit Columns(const Store& store, char area_sort) {
    const PeriodTold told = period_told(store);
    in = told.area(kAreaBit<&AreaCounters::echo_in>);
    dupes = told.area(kAreaBit<&AreaCounters::dupes>);
    for (int day = 0; day < std::min(store.dates.count(), kDailySlots); ++day) {
      days = days || (in && area_day_told(store, day));
    }
    share = in || (area_sort == 'D' && dupes);
  }
  bool any() const { return in || dupes; }
  bool in = false, days = false, dupes = false, share = false;
};

// " %-24s %7s %7s %7s %7s %7s %7s" of the columns given.
std::string table_line(const Columns& c, const std::string& name,
                       const std::string& total, const std::string& average,
                       const std::string& dupes, const std::string& max,
                       const std::string& min, const std::string& share) {
  std::string line = format(" %-24s", name.c_str());
  auto cell = [&](bool shown, const std::string& text) {
    if (shown) line += format(" %7s", text.c_str());
  };
  cell(c.in, total);
  cell(c.in, average);
  cell(c.dupes, dupes);
  cell(c.days, max);
  cell(c.days, min);
  if (c.share) line += share;
  return line;
}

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
  const auto descending = [](uint32_t a, uint32_t b) { return a < b; };
  exchange_sort(
      rows, [](const AreaStats* area) { return std::string_view(area->name); },
      [](std::string_view a, std::string_view b) {
        return compare_folded(a, b) > 0;
      });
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
  const Columns c(r.store, r.options.area_sort);
  if (!c.any()) return;
  sink.report_text(table_line(c, "AREA NAME", "TOTAL", "AVERAGE", "DUPES",
                              "MAX/DAY", "MIN/DAY", format(" %7s", "TRAFFIC")));
  sink.report_end_line();
  const std::string r7(7, '=');
  sink.report_text(table_line(c, std::string(24, '='), r7, r7, r7, r7, r7,
                              format(" %7s", r7.c_str())));
  sink.report_end_line();
}

void write_traffic_report(Reporting& r) {
  ReportSink& sink = r.sink;
  const Options& o = r.options;
  sink.message_close_part();
  sink.set_report_title("EchoMail Traffic");
  sink.report_end_line();
  sink.report_end_line();
  traffic_heading(r);
  sink.mark_title_continued();

  const Columns c(r.store, o.area_sort);
  if (!c.any()) {
    sink.report_text(" The logs of this period tell no traffic per area.");
    sink.report_end_line();
    write_logs_note(sink, period_told(r.store), false);
    return;
  }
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
  const int slots = std::min(date_count, kDailySlots);
  // The days whose logs told each area's inbound echomail: the others are
  // no day of 0 messages.
  std::vector<bool> told_slot(static_cast<size_t>(slots));
  for (int slot = 0; slot < slots; ++slot) {
    told_slot[slot] = area_day_told(r.store, slot);
  }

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
    if (area.echo_in == 0 && c.in) {
      silent_marker = '#';
      ++silent_area_count;
    }
    const uint32_t average = days == 0 ? 0 : area.echo_in / days;
    float share = 0.0f;
    if (r.traffic_in_total != 0) {
      share = share_percent(area.echo_in, r.traffic_in_total);
    }
    if (o.area_sort == 'D' && r.traffic_dupes_total != 0) {
      share = share_percent(area.dupes, r.traffic_dupes_total);
    }
    // A slot without inbound mail counts as 0, so an area silent on any of
    // these days has a MIN/DAY of 0.
    uint32_t day_max = 0;
    uint32_t day_min = kNoMinimumYet;
    for (int slot = 0; slot < slots; ++slot) {
      if (!told_slot[slot]) continue;
      day_max = std::max(day_max, area.daily_in[slot]);
      day_min = std::min(day_min, area.daily_in[slot]);
    }
    sink.break_part_if_full(PartEnd::kFooter, [&] { traffic_heading(r); });
    const std::string cell = filled_cell(area.name, kNameColumns, o.filler);
    sink.report_text(
        table_line(c, cell, format("%lu", lu(area.echo_in)),
                   format("%lu", lu(average)), format("%lu", lu(area.dupes)),
                   format("%lu", lu(day_max)), format("%lu", lu(day_min)),
                   format(" %6.2f%%", static_cast<double>(share))) +
        format(" %c%c", dupe_marker, silent_marker));
    sink.report_end_line();
    sink.count_part_line();
  }

  sink.report_end_line();
  // The label is padded with spaces, never the filler.
  sink.report_text(
      table_line(c, "ALL AREAS ", format("%lu", lu(r.traffic_in_total)),
                 format("%lu", lu(days == 0 ? 0 : r.traffic_in_total / days)),
                 format("%lu", lu(r.traffic_dupes_total)), " ", " ",
                 format(" %6.2f%%", 100.0)));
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
  const PeriodTold told = period_told(r.store);
  write_logs_note(sink, told, told.areas_partial());
}

}  // namespace rendo
