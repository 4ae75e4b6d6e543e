/*
 * Draws the history as SVG text with a caption beneath: traffic over time, bars for the busiest
 * areas, a heat map of areas against dates, and paired bars for the links. The four public
 * functions share no state; each takes a ChartData and returns a Chart whose svg is appended piece
 * by piece between svg_open and the closing tag. SVG paints in the order of the text, so the order
 * of the appends decides what lies on top. Horizontal layout is worked out from a fixed width,
 * while the height follows from the content. The days, areas and links are taken in the order in
 * which they stand in the data, so they must arrive sorted.
 */
#include "chart/charts.h"

#include <algorithm>
#include <cmath>

#include "chart/svg.h"
#include "platform/console.h"

namespace rendo {

namespace {

// Lengths here are units of the viewBox, with y growing downwards. The width is the same for all
// charts, so columns and bars are fitted into it.
constexpr double kWidth = 960;
constexpr double kFont = 12;
constexpr double kSmallFont = 11;

constexpr const char* kInColour = "#2b6cb0";
constexpr const char* kOutColour = "#2f855a";
constexpr const char* kDupeColour = "#dd6b20";
constexpr const char* kGapColour = "#edf0f3";
constexpr const char* kGridColour = "#e2e8f0";
constexpr const char* kAxisColour = "#718096";
constexpr const char* kLabelColour = "#4a5568";
// From no messages to the busiest cells.
constexpr const char* kHeatColours[] = {"#f1f4f8", "#c6dbef", "#9ecae1",
                                        "#6baed6", "#3182bd", "#08519c"};
// One less than the number of heat colours, since entry 0 is kept for a count of zero. Change both
// together: the heat map indexes the colours up to kHeatLevels.
constexpr int kHeatLevels = 5;

// Area tags and addresses are cut to this on the charts (in full in the
// tooltips).
constexpr size_t kLabelChars = 28;

// Opens the element that the caller must close with </svg>. The font size set here is what text()
// inherits when it is given no size, and the label is escaped because it stands in an attribute.
std::string svg_open(double height, const std::string& label) {
  return format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %s %s\" "
      "width=\"%s\" height=\"%s\" font-family=\"DejaVu Sans, Verdana, "
      "Arial, sans-serif\" font-size=\"%s\" role=\"img\" aria-label=\"%s\">\n",
      px(kWidth).c_str(), px(height).c_str(), px(kWidth).c_str(),
      px(height).c_str(), px(kFont).c_str(), xml_text(label).c_str());
}

// A width or height below zero is an error in SVG, so both are raised to 0; this can happen when
// padding is taken from a very narrow bar. A tooltip becomes a title element inside the rectangle,
// which browsers show on hovering.
std::string rect(double x, double y, double w, double h, const char* fill,
                 const std::string& tooltip = "") {
  std::string out =
      format("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"%s\"",
             px(x).c_str(), px(y).c_str(), px(std::max(w, 0.0)).c_str(),
             px(std::max(h, 0.0)).c_str(), fill);
  if (tooltip.empty()) return out + "/>\n";
  return out + "><title>" + xml_text(tooltip) + "</title></rect>\n";
}

std::string line(double x1, double y1, double x2, double y2,
                 const char* colour) {
  return format(
      "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" "
      "stroke-width=\"1\"/>\n",
      px(x1).c_str(), px(y1).c_str(), px(x2).c_str(), px(y2).c_str(), colour);
}

// `anchor` is start, middle or end.
std::string text(double x, double y, const char* anchor,
                 const std::string& content, const char* colour = nullptr,
                 double size = 0) {
  std::string out =
      format("<text x=\"%s\" y=\"%s\"", px(x).c_str(), px(y).c_str());
  // The comparison goes through string_view to compare the characters and not the pointers.
  // "start" is the SVG default and is left out to keep the file small.
  if (std::string_view(anchor) != "start") {
    out += format(" text-anchor=\"%s\"", anchor);
  }
  if (colour != nullptr) out += format(" fill=\"%s\"", colour);
  if (size > 0) out += format(" font-size=\"%s\"", px(size).c_str());
  return out + ">" + xml_text(content) + "</text>\n";
}

// A legend entry: a swatch and its text; returns the x after it.
double legend_item(std::string* out, double x, double y, const char* colour,
                   const std::string& label) {
  *out += rect(x, y - 9, 12, 10, colour);
  *out += text(x + 17, y, "start", label, kLabelColour);
  // The step to the next entry is 17 for swatch and gap, the estimated width of the label, and 18
  // of space. A label 100 wide at x = 64 puts the next entry at 199.
  return x + 17 + text_width(label, kFont) + 18;
}

std::string per_step(Step step) {
  switch (step) {
    case Step::kDay:
      return "a day";
    case Step::kWeek:
      return "a day, by week";
    case Step::kMonth:
      return "a day, by month";
  }
  return "";
}

std::string plural(uint64_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

std::string percent(uint64_t part, uint64_t whole) {
  // The share of an empty total is given as zero, which also avoids a division by zero. Otherwise
  // 1 of 8 gives 12.5%.
  if (whole == 0) return "0.0%";
  return format("%.1f%%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

// The width the labels of a bar chart's rows need.
double label_column(const std::vector<std::string>& labels) {
  double widest = 0;
  for (const std::string& l : labels) {
    // Measures the shortened label, since that is what gets drawn; measuring the full tag would
    // reserve room that stays blank.
    widest = std::max(widest, text_width(shortened(l, kLabelChars), kFont));
  }
  // At least 60, so that short labels do not push the plot to the edge, and at most 260, so that
  // long ones leave room for it. Callers add 20 for the gaps, which puts the plot's left edge
  // between 80 and 280.
  return std::min(std::max(widest, 60.0), 260.0);
}

// A message in place of a chart that has nothing to show.
Chart empty_chart(const std::string& message, const std::string& caption) {
  // Gives the same kind of result as a real chart, so callers need no special case. The message is
  // both the visible text and the accessible label.
  Chart chart;
  chart.height = 60;
  chart.width = kWidth;
  chart.svg = svg_open(chart.height, message) +
              text(kWidth / 2, 35, "middle", message, kLabelColour) +
              "</svg>\n";
  chart.caption = caption;
  return chart;
}

// The vertical count axis of a panel: grid lines and labels.
void count_grid(std::string* out, const CountAxis& axis, double left,
                double right, double top, double height) {
  // Needs a step and a top above zero: a step of 0 would never end the loop, and the top is a
  // divisor. With top = 40, height = 220 and an axis to 200, the line for 50 lies at 40 + 220 - 55
  // = 205.
  for (uint64_t v = 0; v <= axis.top; v += axis.step) {
    const double y =
        top + height -
        height * static_cast<double>(v) / static_cast<double>(axis.top);
    *out += line(left, y, right, y, v == 0 ? kAxisColour : kGridColour);
    *out += text(left - 6, y + 4, "end", grouped(v), kLabelColour, kSmallFont);
  }
}

// Horizontal bars, one row per label, on a scale from 0 to `axis.top`.
struct BarRow {
  std::string label;  // shown cut, in full in the tooltip
  uint64_t value = 0;
  std::string figure;  // after the bar
  std::string tooltip;
};

// Draws the grid first and then the rows, so that bars cover the grid lines. `left` is where the
// bars begin: labels go to its left and figures to the right of each bar's end, so the caller must
// keep room on both sides of bar_width.
void bar_rows(std::string* out, const std::vector<BarRow>& rows,
              const char* colour, double left, double bar_width, double top,
              double row_height, bool labels) {
  uint64_t largest = 0;
  for (const BarRow& r : rows) largest = std::max(largest, r.value);
  // The scale comes from the rows handed in, so two panels drawn by two calls have separate
  // scales. If all the values are 0, the axis must still have a top above zero, as bar widths are
  // divided by it.
  const CountAxis axis = count_axis(largest, 6);
  const double bottom = top + row_height * static_cast<double>(rows.size());
  for (uint64_t v = 0; v <= axis.top; v += axis.step) {
    const double x = left + bar_width * static_cast<double>(v) /
                                static_cast<double>(axis.top);
    *out += line(x, top - 4, x, bottom, v == 0 ? kAxisColour : kGridColour);
    *out +=
        text(x, bottom + 14, "middle", grouped(v), kLabelColour, kSmallFont);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const BarRow& r = rows[i];
    const double y = top + row_height * static_cast<double>(i);
    const double w = bar_width * static_cast<double>(r.value) /
                     static_cast<double>(axis.top);
    // A second panel beside the first passes false, because its rows stand at the same heights and
    // the labels of the first serve for both.
    if (labels) {
      *out += text(left - 8, y + row_height / 2 + 4, "end",
                   shortened(r.label, kLabelChars));
    }
    *out += rect(left, y + 3, w, row_height - 6, colour, r.tooltip);
    *out += text(left + w + 5, y + row_height / 2 + 4, "start", r.figure,
                 kLabelColour, kSmallFont);
  }
}

}  // namespace

// Lays out two panels over one date axis, messages above and duplicates below, each with a count
// scale of its own. Needs at least one day in data.days, in ascending order, because the period is
// read from its first and last entry.
Chart traffic_chart(const ChartData& data) {
  const double left = 64, right = kWidth - 20;
  const double plot = right - left;
  const double main_top = 40, main_h = 220;
  // The panels add up downwards: the main one spans 40 to 260, the duplicates 286 to 356, and the
  // dates stand below that. The 26 between them hold the heading of the lower panel.
  const double dupe_top = main_top + main_h + 26, dupe_h = 70;
  const double axis_y = dupe_top + dupe_h;

  const DayNumber first = data.days.front().day, last = data.days.back().day;
  // The plot is 876 wide, so the limit passed is 292 columns, at which a column still has 3 units.
  const Step step = choose_step(first, last, static_cast<int>(plot / 3));
  const std::vector<TrafficColumn> columns = traffic_columns(data, step);
  const DayNumber axis_start = columns.front().start;
  const DayNumber axis_end = columns.back().end;
  // The axis runs from the start of the first column to the end of the last, which may lie outside
  // first and last when columns are weeks or months. `end` is the day after a column, so the
  // difference is the number of days, and seven daily columns get about 125 units each.
  const double ppd = plot / static_cast<double>(axis_end - axis_start);
  auto x_of = [&](DayNumber d) {
    return left + static_cast<double>(d - axis_start) * ppd;
  };
  // Per day of a record, so that days, weeks and months read alike.
  auto per_day = [](uint64_t sum, int days) {
    // The divisor is the number of days with a record and not the length of the column: 300
    // messages in a week with 3 records are 100 a day. A column without records gives 0 instead of
    // a division by zero.
    return days == 0 ? 0.0 : static_cast<double>(sum) / days;
  };

  double top_value = 0, top_dupes = 0;
  int gaps = 0, gap_columns = 0;
  for (const TrafficColumn& c : columns) {
    if (c.record_days == 0) ++gap_columns;
    // Inbound and outbound are drawn on one axis, so its top must cover the larger of the two.
    top_value = std::max({top_value, per_day(c.echo_in, c.record_days),
                          per_day(c.echo_sent, c.record_days)});
    top_dupes = std::max(top_dupes, per_day(c.dupes, c.record_days));
  }
  // Walks the calendar and the sorted records together. Records on the 20th, 21st and 24th give 2
  // gaps. The index r cannot run off the end, because the last record's day is the last d.
  for (DayNumber d = first, r = 0; d <= last; ++d) {
    while (data.days[r].day < d) ++r;
    if (data.days[r].day != d) ++gaps;
  }
  // Averages are rounded up before the conversion, which would otherwise cut them: a peak of 3.33
  // asks for an axis that reaches 4.
  const CountAxis axis =
      count_axis(static_cast<uint64_t>(std::ceil(top_value)), 8);
  const CountAxis dupe_axis =
      count_axis(static_cast<uint64_t>(std::ceil(top_dupes)), 3);
  auto y_main = [&](double v) {
    return main_top + main_h - main_h * v / static_cast<double>(axis.top);
  };
  auto y_dupe = [&](double v) {
    return dupe_top + dupe_h - dupe_h * v / static_cast<double>(dupe_axis.top);
  };

  Chart chart;
  chart.width = kWidth;
  chart.height = axis_y + 40;
  std::string& out = chart.svg;
  out = svg_open(chart.height, "Echomail traffic " + per_step(step) + ", " +
                                   day_text(first) + " to " + day_text(last));

  // The legend.
  double lx = left;
  lx = legend_item(&out, lx, 20, kInColour, "Inbound echomail");
  lx = legend_item(&out, lx, 20, kOutColour, "Outbound echomail");
  lx = legend_item(&out, lx, 20, kDupeColour, "Duplicates");
  if (gap_columns > 0) legend_item(&out, lx, 20, kGapColour, "No record");

  // Gaps first, under everything else.
  for (const TrafficColumn& c : columns) {
    // The grey block covers both panels and the space between them, so a period without records is
    // not taken for one with zero traffic.
    if (c.record_days > 0) continue;
    out += rect(x_of(c.start), main_top, x_of(c.end) - x_of(c.start),
                axis_y - main_top, kGapColour);
  }
  count_grid(&out, axis, left, right, main_top, main_h);
  count_grid(&out, dupe_axis, left, right, dupe_top, dupe_h);
  // The caption is turned by 90 degrees about its own anchor (16, 150), so it stays centred on the
  // main panel and reads upwards.
  out += format("<g transform=\"rotate(-90 16 %s)\">",
                px(main_top + main_h / 2).c_str()) +
         text(16, main_top + main_h / 2, "middle", "messages " + per_step(step),
              kLabelColour, kSmallFont) +
         "</g>\n";
  out += text(left, dupe_top - 8, "start", "Duplicates " + per_step(step),
              kLabelColour, kSmallFont);

  // Inbound bars, outbound line, duplicate bars.
  std::string outbound;
  bool pen_down = false;
  // Up to 62 columns, each has 14 units or more and the dots stay apart; beyond that the line is
  // drawn without them.
  const bool dots = columns.size() <= 62;
  for (const TrafficColumn& c : columns) {
    const double x0 = x_of(c.start), x1 = x_of(c.end);
    const double w = x1 - x0;
    // Wide columns leave 15% free on each side, while those under 4 units give up just 0.3, so a
    // column of 3 still shows a bar 2.4 wide.
    const double pad = w >= 4 ? w * 0.15 : 0.3;
    if (c.record_days == 0) {
      // Lifting the pen makes the next point start with M, so the outbound line breaks at a gap
      // instead of bridging it.
      pen_down = false;
      continue;
    }
    const std::string when =
        step == Step::kDay ? day_text(c.start)
                           : day_text(c.start) + " to " + day_text(c.end - 1);
    const double in = per_day(c.echo_in, c.record_days);
    const double sent = per_day(c.echo_sent, c.record_days);
    const double dupes = per_day(c.dupes, c.record_days);
    // The tooltip gives the sums of the column, though the bar shows the average per recorded day;
    // for weeks and months the number of recorded days is added so that the two can be reconciled.
    const std::string tip =
        format("%s: %s in, %s out, %s dupes%s", when.c_str(),
               grouped(c.echo_in).c_str(), grouped(c.echo_sent).c_str(),
               grouped(c.dupes).c_str(),
               step == Step::kDay
                   ? ""
                   : format(" (%d days with a record)", c.record_days).c_str());
    out += rect(x0 + pad, y_main(in), w - 2 * pad, y_main(0) - y_main(in),
                kInColour, tip);
    out += rect(x0 + pad, y_dupe(dupes), w - 2 * pad, y_dupe(0) - y_dupe(dupes),
                kDupeColour, tip);
    const double cx = (x0 + x1) / 2;
    outbound += format("%s%s %s ", pen_down ? "L" : "M", px(cx).c_str(),
                       px(y_main(sent)).c_str());
    pen_down = true;
    if (dots) {
      out += format("<circle cx=\"%s\" cy=\"%s\" r=\"2.5\" fill=\"%s\"/>\n",
                    px(cx).c_str(), px(y_main(sent)).c_str(), kOutColour);
    }
  }
  // The path is gathered in a separate string and appended after the loop, so that it lies over
  // all the bars. Each point ends in a space, and the last one is dropped.
  if (!outbound.empty()) {
    outbound.pop_back();
    out += format(
        "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\" "
        "stroke-linejoin=\"round\"/>\n",
        outbound.c_str(), kOutColour);
  }

  // The date axis.
  for (const DateTick& t : date_ticks(axis_start, axis_end, ppd, kSmallFont)) {
    // A centred tick names a day and stands in its middle, half a day to the right of its start.
    // The others mark a boundary: they get a line through both panels and a label just to the
    // right of it.
    const double x = t.centred ? x_of(t.day) + ppd / 2 : x_of(t.day);
    if (!t.centred) out += line(x, main_top, x, axis_y, kGridColour);
    out += line(x, axis_y, x, axis_y + 5, kAxisColour);
    out +=
        text(t.centred ? x : x + 3, axis_y + 18, t.centred ? "middle" : "start",
             t.label, kLabelColour, kSmallFont);
  }
  out += "</svg>\n";

  chart.caption = format(
      "Inbound echomail (bars), outbound echomail (line) and duplicates "
      "(lower bars) %s, %s to %s.",
      step == Step::kDay ? "per day" : "per day of a record, averaged by week",
      day_text(first).c_str(), day_text(last).c_str());
  if (step == Step::kMonth) {
    // The caption was built with the wording for weeks, which this replaces. The text searched for
    // must stay as it is in the format above, since find is not checked.
    chart.caption.replace(chart.caption.find("by week"), 7, "by month");
  }
  const std::string gap_days =
      plural(static_cast<uint64_t>(gaps), "day", "days");
  // With daily columns a missing day is itself a grey column. In longer columns a missing day may
  // sit beside recorded ones, so grey is mentioned only if some column has no record at all.
  if (gaps > 0 && step == Step::kDay) {
    chart.caption += " Grey: " + gap_days + " without a record.";
  } else if (gaps > 0) {
    chart.caption +=
        format(" %s without a record%s.", gap_days.c_str(),
               gap_columns == 0      ? ""
               : step == Step::kWeek ? "; grey: weeks without any"
                                     : "; grey: months without any");
  }
  return chart;
}

Chart areas_chart(const ChartData& data, int top) {
  // `top` must not be negative, as the cast would turn it into a huge count; the command line lets
  // through 1 to 4096. With fewer areas than that, all are shown.
  const size_t shown = std::min(data.areas.size(), static_cast<size_t>(top));
  if (shown == 0) {
    return empty_chart("No area had traffic in the period.",
                       "No area had inbound messages or duplicates.");
  }
  std::vector<BarRow> rows;
  std::vector<std::string> labels;
  uint64_t all_in = 0, shown_in = 0;
  // Sums all areas, also those past the cut, because the caption states what the areas left out
  // brought. The shown ones are part of this sum, so the later subtraction cannot wrap.
  for (const AreaTotals& a : data.areas) all_in += a.echo_in;
  for (size_t i = 0; i < shown; ++i) {
    const AreaTotals& a = data.areas[i];
    shown_in += a.echo_in;
    BarRow r;
    r.label = a.tag;
    r.value = a.echo_in;
    r.figure = grouped(a.echo_in);
    if (a.dupes > 0) r.figure += " (" + plural(a.dupes, "dupe", "dupes") + ")";
    r.tooltip = format("%s: %s in, %s sent, %s dupes", a.tag.c_str(),
                       grouped(a.echo_in).c_str(), grouped(a.echo_sent).c_str(),
                       grouped(a.dupes).c_str());
    rows.push_back(r);
    labels.push_back(a.tag);
  }
  const double left = label_column(labels) + 20;
  const double row_h = 20, top_y = 14;
  Chart chart;
  chart.width = kWidth;
  chart.height = top_y + row_h * static_cast<double>(shown) + 30;
  chart.svg = svg_open(chart.height, "The busiest areas by inbound messages");
  // The 150 to the right of the bars is room for the figure, which follows the end of even the
  // longest bar and may include the duplicates.
  bar_rows(&chart.svg, rows, kInColour, left, kWidth - left - 150, top_y, row_h,
           true);
  chart.svg += "</svg>\n";

  chart.caption = format(
      "The %s of the %s with traffic, by inbound messages in the period, "
      "with their duplicates.",
      shown == 1 ? "busiest" : (grouped(shown) + " busiest").c_str(),
      plural(data.areas.size(), "area", "areas").c_str());
  if (shown < data.areas.size()) {
    // With 1,000 messages in all and 850 in the rows shown, the others brought 150 messages
    // (15.0%).
    chart.caption +=
        format(" The other %s brought %s (%s).",
               plural(data.areas.size() - shown, "area", "areas").c_str(),
               plural(all_in - shown_in, "message", "messages").c_str(),
               percent(all_in - shown_in, all_in).c_str());
  }
  if (data.files_cut > 0) {
    chart.caption +=
        " History files that reach beyond the period count only their "
        "per-day numbers of the days within it, without duplicates.";
  }
  return chart;
}

Chart heat_map_chart(const ChartData& data, int top) {
  const double cell_h = 16;
  std::vector<std::string> labels;
  // The labels come before the map because their width fixes the room for columns, and that in
  // turn fixes how many columns heat_map may make. Row i of the map must belong to area i, since
  // the labels are later looked up by row.
  for (size_t i = 0; i < std::min(data.areas.size(), static_cast<size_t>(top));
       ++i) {
    labels.push_back(data.areas[i].tag);
  }
  const double left = label_column(labels) + 20;
  const double avail = kWidth - left - 20;
  // The limit allows 6 units per column: the narrowest labels leave 860 units, hence at most 143
  // columns.
  const HeatMap map = heat_map(data, top, static_cast<int>(avail / 6));
  if (map.cells.empty() || map.starts.empty()) {
    return empty_chart(
        "No per-area numbers for the days of the period.",
        "The history keeps per-area numbers for the first 40 days of each "
        "file; none of them lies in the period.");
  }
  const size_t columns = map.starts.size();
  // Few columns do not stretch over the whole width: seven would get 122 each but are held to 60.
  const double cell_w = std::min(avail / static_cast<double>(columns), 60.0);
  const double top_y = 34;
  const double bottom = top_y + cell_h * static_cast<double>(map.cells.size());
  const std::vector<uint64_t> bounds = level_bounds(map.max, kHeatLevels);
  // The busiest level is always the darkest colour.
  const size_t skipped = kHeatLevels - bounds.size();
  auto colour_of = [&](uint64_t v) {
    if (v == 0) return kHeatColours[0];
    // lower_bound finds the first bound that is not below v. With bounds 2, 5 and 9, two colours
    // are skipped; v = 3 gives k = 1 and colour 4, and v = 9 gives k = 2 and colour 5. The last
    // bound must reach map.max, or the index would pass the end of the colours.
    const size_t k = static_cast<size_t>(
        std::lower_bound(bounds.begin(), bounds.end(), v) - bounds.begin());
    return kHeatColours[1 + skipped + k];
  };

  Chart chart;
  chart.width = kWidth;
  chart.height = bottom + 34;
  std::string& out = chart.svg;
  out = svg_open(chart.height,
                 "Inbound messages per area per " +
                     std::string(map.step == Step::kDay    ? "day"
                                 : map.step == Step::kWeek ? "week"
                                                           : "month"));
  out +=
      "<defs><pattern id=\"heat-not-kept\" width=\"6\" height=\"6\" "
      "patternUnits=\"userSpaceOnUse\"><rect width=\"6\" height=\"6\" "
      "fill=\"#ffffff\"/><path d=\"M0 6L6 0\" stroke=\"#cbd5e0\" "
      "stroke-width=\"1\"/></pattern></defs>\n";

  // The legend: a swatch per level, then the hatching.
  double lx = left;
  lx = legend_item(&out, lx, 18, kHeatColours[0], "0");
  for (size_t k = 0; k < bounds.size(); ++k) {
    // Each level starts one above the bound before it, so bounds 2, 5 and 9 read 1-2, 3-5 and 6-9;
    // a level of a single value shows just that number.
    const uint64_t low = k == 0 ? 1 : bounds[k - 1] + 1;
    lx =
        legend_item(&out, lx, 18, kHeatColours[1 + skipped + k],
                    low == bounds[k] ? grouped(low)
                                     : grouped(low) + "-" + grouped(bounds[k]));
  }
  bool any_not_kept = false;
  for (bool k : map.kept) any_not_kept = any_not_kept || !k;
  if (any_not_kept)
    legend_item(&out, lx, 18, "url(#heat-not-kept)", "not kept");

  for (size_t row = 0; row < map.cells.size(); ++row) {
    const double y = top_y + cell_h * static_cast<double>(row);
    out += text(left - 8, y + cell_h / 2 + 4, "end",
                shortened(labels[row], kLabelChars));
    for (size_t col = 0; col < columns; ++col) {
      const double x = left + cell_w * static_cast<double>(col);
      const DayNumber start = map.starts[col];
      const DayNumber end = col + 1 < columns ? map.starts[col + 1] : map.end;
      const std::string when =
          map.step == Step::kDay ? day_text(start)
                                 : day_text(start) + " to " + day_text(end - 1);
      // Cells without kept numbers are hatched and never get the colour of 0, so unknown and no
      // messages stay distinct. The test is per column, so it holds for all areas alike.
      if (!map.kept[col]) {
        out += rect(x, y, cell_w - 1, cell_h - 1, "url(#heat-not-kept)",
                    labels[row] + ", " + when + ": not kept");
        continue;
      }
      const uint64_t v = map.cells[row][col];
      out += rect(x, y, cell_w - 1, cell_h - 1, colour_of(v),
                  labels[row] + ", " + when + ": " + grouped(v));
    }
  }

  // Dates under the columns; a column is cell_w wide whatever its days.
  const double days_per_column =
      static_cast<double>(map.end - map.starts.front()) /
      static_cast<double>(columns);
  // Finds the column that holds d and places d in it by its share of that column's days: 14 days
  // into a month of 28 is the middle of its cell. Needs d at or after the first start; d equal to
  // map.end falls on the right edge of the last column.
  auto x_of = [&](DayNumber d) {
    const size_t col = static_cast<size_t>(
        std::upper_bound(map.starts.begin(), map.starts.end(), d) -
        map.starts.begin() - 1);
    const DayNumber end = col + 1 < columns ? map.starts[col + 1] : map.end;
    return left + cell_w * (static_cast<double>(col) +
                            static_cast<double>(d - map.starts[col]) /
                                static_cast<double>(end - map.starts[col]));
  };
  for (const DateTick& t : date_ticks(map.starts.front(), map.end,
                                      cell_w / days_per_column, kSmallFont)) {
    // Columns may differ in days, so half a day is taken from the average day width, the same
    // scale that date_ticks was given.
    const double x =
        t.centred ? x_of(t.day) + cell_w / days_per_column / 2 : x_of(t.day);
    out += line(x, bottom, x, bottom + 5, kAxisColour);
    out +=
        text(t.centred ? x : x + 3, bottom + 18, t.centred ? "middle" : "start",
             t.label, kLabelColour, kSmallFont);
  }
  out += "</svg>\n";

  const char* unit = map.step == Step::kDay    ? "day"
                     : map.step == Step::kWeek ? "week"
                                               : "month";
  chart.caption = format(
      "Inbound messages per area per %s for the same areas, %s to %s.", unit,
      day_text(map.starts.front()).c_str(), day_text(map.end - 1).c_str());
  const DayNumber period_first = data.days.front().day;
  const DayNumber period_last = data.days.back().day;
  // Also explains a map that is shorter than the period. map.end is the day after the last column,
  // so a map that covers the last day has an end greater than it.
  if (any_not_kept || map.starts.front() > period_first ||
      map.end <= period_last) {
    chart.caption +=
        " The history keeps per-area numbers only for the first 40 days of "
        "each file.";
  }
  return chart;
}

Chart links_chart(const ChartData& data, int top) {
  const size_t shown = std::min(data.links.size(), static_cast<size_t>(top));
  if (shown == 0) {
    return empty_chart(
        data.files_cut > 0 ? "No link is counted for the period."
                           : "No link sent echomail in the period.",
        data.files_cut > 0
            ? "Links of history files that reach beyond the period are not "
              "counted: the history keeps no per-day numbers for links."
            : "No address sent echomail or duplicates.");
  }
  // The totals need a loop of their own, because the share of the first row already depends on the
  // sum over all links.
  uint64_t all_in = 0, all_dupes = 0, shown_in = 0;
  for (const LinkTotals& l : data.links) {
    all_in += l.echo_in;
    all_dupes += l.dupes;
  }
  std::vector<BarRow> in_rows, dupe_rows;
  std::vector<std::string> labels;
  for (size_t i = 0; i < shown; ++i) {
    const LinkTotals& l = data.links[i];
    shown_in += l.echo_in;
    const std::string tip = format(
        "%s: %s in (%s), %s dupes, %s packets of %s bytes, %s netmail in",
        l.address.c_str(), grouped(l.echo_in).c_str(),
        percent(l.echo_in, all_in).c_str(), grouped(l.dupes).c_str(),
        grouped(l.packets).c_str(), grouped(l.packet_bytes).c_str(),
        grouped(l.net_in).c_str());
    // Both panels get a row for the same link at the same index, with the same tooltip; this is
    // what keeps them aligned.
    in_rows.push_back(
        {l.address, l.echo_in,
         grouped(l.echo_in) + " (" + percent(l.echo_in, all_in) + ")", tip});
    dupe_rows.push_back({l.address, l.dupes, grouped(l.dupes), tip});
    labels.push_back(l.address);
  }
  const double left = label_column(labels) + 20;
  const double row_h = 20, top_y = 40;
  // With left = 80 the inbound bars get 880 * 0.58 - 110 = 400.4 units, the duplicates start at
  // 610.4 and have 289.6. At the widest label column, left = 280, the widths are still 284.4 and
  // 205.6. The fixed amounts leave room for the figures after the bars.
  const double in_width = (kWidth - left) * 0.58 - 110;
  const double dupe_left = left + in_width + 130;
  const double dupe_width = kWidth - dupe_left - 60;

  Chart chart;
  chart.width = kWidth;
  chart.height = top_y + row_h * static_cast<double>(shown) + 30;
  chart.svg = svg_open(chart.height, "Inbound echomail and duplicates by link");
  chart.svg +=
      text(left, 20, "start", "Inbound echomail and its share", kLabelColour);
  chart.svg += text(dupe_left, 20, "start", "Duplicates", kLabelColour);
  bar_rows(&chart.svg, in_rows, kInColour, left, in_width, top_y, row_h, true);
  bar_rows(&chart.svg, dupe_rows, kDupeColour, dupe_left, dupe_width, top_y,
           row_h, false);
  chart.svg += "</svg>\n";

  chart.caption = format(
      "Each link's inbound echomail, its share of all %s, and its "
      "duplicates (%s in all); local/unk holds the echomail whose origin "
      "the log does not name.",
      plural(all_in, "message", "messages").c_str(),
      grouped(all_dupes).c_str());
  // The count here is of links past the cut in data.links; links of history files that were not
  // counted are reported separately below.
  if (shown < data.links.size()) {
    chart.caption +=
        format(" The other %s sent %s.",
               plural(data.links.size() - shown, "link", "links").c_str(),
               plural(all_in - shown_in, "message", "messages").c_str());
  }
  if (data.files_cut > 0) {
    chart.caption += format(
        " Not counted: the links of %s that reach beyond the period (the "
        "history keeps no per-day numbers for links).",
        plural(static_cast<uint64_t>(data.files_cut), "history file",
               "history files")
            .c_str());
  }
  return chart;
}

}  // namespace rendo
