#include "reports/traffic_report.h"

#include <algorithm>

#include "platform/ascii.h"
#include "reports/exchange_sort.h"
#include "reports/table_cells.h"

namespace rendo {

namespace {

constexpr size_t kNameColumns = 24;
constexpr uint32_t kNoMinimumYet = 99999999;

void sort_areas(Reporting& r) {
  const char letter = r.options.area_sort;
  if (letter == '0') return;  // the order the areas came in
  const uint32_t days = static_cast<uint32_t>(r.store.dates.count());
  const auto descending = [](uint32_t a, uint32_t b) { return a < b; };
  r.store.areas.reorder([&](std::vector<std::unique_ptr<AreaStats>>& rows) {
    exchange_sort(
        rows, [](const auto& area) { return std::string_view(area->name); },
        [](std::string_view a, std::string_view b) {
          return compare_folded(a, b) > 0;
        });
    switch (letter) {
      case 'D':
        exchange_sort(
            rows, [](const auto& area) { return area->dupes; }, descending);
        break;
      case 'I':
        exchange_sort(
            rows, [](const auto& area) { return area->echo_in; }, descending);
        break;
      case 'A':
        // Truncated averages: equal ones keep the name order even when the
        // totals differ.
        exchange_sort(
            rows,
            [&](const auto& area) {
              return days == 0 ? 0 : area->echo_in / days;
            },
            descending);
        break;
      default:
        break;
    }
  });
}

void write_legend_line(ReportSink& sink, const char* text, uint32_t count) {
  report_text(sink, format("%s (in %lu area", text, lu(count)));
  report_text(sink, count > 1 ? "s)" : ")");
  report_end_line(sink);
}

}  // namespace

void traffic_heading(Reporting& r) {
  ReportSink& sink = r.sink;
  if (sink.part_lines != 0) {
    report_end_line(sink);
    report_centered(sink, kContinuedFooter);
    message_close_part(sink);
  }
  report_heading(sink, sink.report_title);
  report_period_line(sink);
  report_end_line(sink);
  const char* const row_format = " %-24s %7s %7s %7s %7s %7s %7s";
  report_text(sink, format(row_format, "AREA NAME", "TOTAL", "AVERAGE", "DUPES",
                           "MAX/DAY", "MIN/DAY", "TRAFFIC"));
  report_end_line(sink);
  const std::string rule7(7, '=');
  const char* const r7 = rule7.c_str();
  report_text(sink, format(row_format, std::string(24, '=').c_str(), r7, r7, r7,
                           r7, r7, r7));
  report_end_line(sink);
}

void write_traffic_report(Reporting& r) {
  ReportSink& sink = r.sink;
  const Options& o = r.options;
  message_close_part(sink);
  set_report_title(sink, "EchoMail Traffic");
  report_end_line(sink);
  report_end_line(sink);
  sink.part_lines = 0;
  traffic_heading(r);
  mark_title_continued(sink);

  sort_areas(r);
  sink.part_lines = 0;

  const int date_count = r.store.dates.count();
  const uint32_t days = static_cast<uint32_t>(date_count);
  if (date_count > kDailySlots) {
    r.console.print(
        "only the first %d dates used for min/max inbound reporting\n",
        kDailySlots);
  }
  const int slots = std::min(date_count, kDailySlots);

  uint32_t dupe_area_count = 0;
  uint32_t silent_area_count = 0;
  for (int i = 0; i < r.store.areas.count(); ++i) {
    const AreaStats& area = r.store.areas[i];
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
      day_max = std::max(day_max, area.daily_in[slot]);
      day_min = std::min(day_min, area.daily_in[slot]);
    }
    if (o.message_mode != 0 && sink.part_lines > kPartLineLimit) {
      ++sink.report_file_suppressed;
      traffic_heading(r);
      sink.part_lines = 0;
      sink.report_file_suppressed = 0;
    }
    const std::string cell = filled_cell(area.name, kNameColumns, o.filler);
    report_text(sink,
                format(" %-24s %7lu %7lu %7lu %7lu %7lu %6.2f%% %c%c",
                       cell.c_str(), lu(area.echo_in), lu(average),
                       lu(area.dupes), lu(day_max), lu(day_min),
                       static_cast<double>(share), dupe_marker, silent_marker));
    report_end_line(sink);
    ++sink.part_lines;
  }

  report_end_line(sink);
  // The label is padded with spaces, never the filler.
  report_text(sink, format(" %-24s %7lu %7lu %7lu %7s %7s %6.2f%%",
                           "ALL AREAS ", lu(r.traffic_in_total),
                           lu(days == 0 ? 0 : r.traffic_in_total / days),
                           lu(r.traffic_dupes_total), " ", " ", 100.0));
  report_end_line(sink);

  if (dupe_area_count != 0 || silent_area_count != 0) {
    report_end_line(sink);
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
