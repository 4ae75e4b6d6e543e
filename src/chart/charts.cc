/*
 * Turns a ChartData into four SVG charts: daily traffic, busiest areas, a heat map of areas over
 * time, and links. Each public function works out its layout first, then appends markup to one
 * string through the small helpers, and finally writes a caption in words. SVG paints in document
 * order, so the order of the appends decides what covers what: backgrounds, then grids, then bars.
 * Heights and offsets are SVG units within a fixed width, with y growing downwards. The charts
 * with rows share label_column and, except for the heat map, bar_rows; both expect room for the
 * figures to be set aside by the caller.
 */
#include "chart/charts.h"

#include <algorithm>
#include <cmath>

#include "chart/svg.h"
#include "platform/console.h"

namespace rendo {

namespace {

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
// From no messages to the busiest cells; no messages is a grey that shows
// on white.
constexpr const char* kHeatColours[] = {"#d9d9d9", "#c6dbef", "#9ecae1",
                                        "#6baed6", "#3182bd", "#08519c"};
// The number of colours after the first in kHeatColours. The two must change together, because
// heat_map_chart computes indexes into the array from this count.
constexpr int kHeatLevels = 5;
// The heat map draws at most this many cells (about 100 bytes each): with
// many areas its columns become weeks or months sooner.
constexpr int kMostHeatCells = 100000;

constexpr const char* kTrafficHeading = "Daily traffic";
constexpr const char* kAreasHeading = "The busiest areas";
constexpr const char* kLinksHeading = "The links";

// Area tags and addresses are cut to this on the charts (in full in the
// tooltips, up to kTooltipChars).
constexpr size_t kLabelChars = 28;

// Leaves the root element open, so a caller must append the closing svg tag itself. The font size
// set here is what text() falls back on when it is given no size.
std::string svg_open(double height, const std::string& label) {
  return format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %s %s\" "
      "width=\"%s\" height=\"%s\" font-family=\"DejaVu Sans, Verdana, "
      "Arial, sans-serif\" font-size=\"%s\" role=\"img\" aria-label=\"%s\">\n",
      px(kWidth).c_str(), px(height).c_str(), px(kWidth).c_str(),
      px(height).c_str(), px(kFont).c_str(), xml_text(label).c_str());
}

std::string rect(double x, double y, double w, double h, const char* fill,
                 const std::string& tooltip = "") {
  // Negative sizes are clamped to 0, since SVG does not allow them. A bar 0.5 wide with 0.3 of
  // padding on both sides would otherwise come out as -0.1.
  std::string out =
      format("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"%s\"",
             px(x).c_str(), px(y).c_str(), px(std::max(w, 0.0)).c_str(),
             px(std::max(h, 0.0)).c_str(), fill);
  // The tooltip is a title child element, so only a rectangle that has one needs a separate
  // closing tag. `fill` goes in unescaped, which lets callers pass a pattern reference as well as
  // a colour.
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
  // Compared as a string_view so that the characters count and not the pointers. SVG's default
  // anchor is start, so leaving it out keeps the markup short.
  if (std::string_view(anchor) != "start") {
    out += format(" text-anchor=\"%s\"", anchor);
  }
  // Without a colour or a size the attribute is omitted and the value is inherited, the size from
  // the root element.
  if (colour != nullptr) out += format(" fill=\"%s\"", colour);
  if (size > 0) out += format(" font-size=\"%s\"", px(size).c_str());
  return out + ">" + xml_text(content) + "</text>\n";
}

// A legend entry: a swatch and its text; returns the x after it.
double legend_item(std::string* out, double x, double y, const char* colour,
                   const std::string& label) {
  *out += rect(x, y - 9, 12, 10, colour);
  *out += text(x + 17, y, "start", label, kLabelColour);
  // The swatch takes 12, the gap before the text 5, and 18 separate this entry from the next.
  // Callers chain entries by passing the returned x on.
  return x + 17 + text_width(label, kFont) + 18;
}

std::string per_step(Step step) {
  return step == Step::kDay ? "a day"
                            : std::string("a day, by ") + step_name(step);
}

std::string step_plural(Step step) {
  // Adding an "s" to the step's name works for the other steps but would give "centurys" here.
  return step == Step::kCentury ? "centuries"
                                : std::string(step_name(step)) + "s";
}

// The days from `start` up to (not including) `end`, for a tooltip.
std::string column_days(DayNumber start, DayNumber end) {
  // `end` is exclusive, so a column of one day shows just that day and a longer one names end - 1
  // as its last.
  return end - start == 1 ? day_text(start)
                          : day_text(start) + " to " + day_text(end - 1);
}

std::string plural(uint64_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

std::string percent(uint64_t part, uint64_t whole) {
  // Avoids 0 / 0, which would print as a NaN. Otherwise 1 of 8 gives "12.5%".
  if (whole == 0) return "0.0%";
  return format("%.1f%%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

// The width the labels of a bar chart's rows need.
double label_column(const std::vector<std::string>& labels) {
  double widest = 0;
  for (const std::string& l : labels) {
    // Measures the cut form, because that is what the rows draw. Measuring the full tag would
    // reserve space that is never used.
    widest = std::max(widest, text_width(shortened(l, kLabelChars), kFont));
  }
  // Kept within 60 to 260, so an empty list still gets a column and wide labels cannot squeeze the
  // bars away. With the 20 that callers add, the plot starts between 80 and 280.
  return std::min(std::max(widest, 60.0), 260.0);
}

// A message in place of a chart that has nothing to show.
Chart empty_chart(const std::string& heading, const std::string& message,
                  const std::string& caption) {
  Chart chart;
  chart.heading = heading;
  chart.height = 60;
  chart.width = kWidth;
  chart.svg = svg_open(chart.height, message) +
              text(kWidth / 2, 35, "middle", message, kLabelColour) +
              "</svg>\n";
  chart.caption = caption;
  return chart;
}

// The width of the widest label of a count axis.
double count_labels_width(const CountAxis& axis, double font_size) {
  double widest = 0;
  for (uint64_t v = 0; v <= axis.top; v += axis.step) {
    widest = std::max(widest, text_width(grouped(v), font_size));
    // Leaves before `v += axis.step` could pass the top. Near the largest uint64_t the addition
    // would wrap to a small number and the loop would never end. The subtraction cannot underflow,
    // as v is at most axis.top here.
    if (axis.top - v < axis.step) break;
  }
  return widest;
}

// A count axis for bars `length` long whose labels, centred on the grid
// lines, keep apart: at most `max_steps` steps.
CountAxis spaced_count_axis(uint64_t largest, int max_steps, double length) {
  CountAxis axis = count_axis(largest, max_steps);
  // Tries fewer and fewer steps until a grid interval holds the widest label plus 10. On a 600
  // long axis with top 60 and step 10 the interval is 100, so labels up to 90 wide fit. If none
  // fits, the axis for two steps stands. The division relies on count_axis returning a top above
  // zero, also when `largest` is 0.
  for (int steps = max_steps; steps > 1; --steps) {
    axis = count_axis(largest, steps);
    const double gap =
        length * static_cast<double>(axis.step) / static_cast<double>(axis.top);
    if (gap >= count_labels_width(axis, kSmallFont) + 10) break;
  }
  return axis;
}

// The vertical count axis of a panel: grid lines and labels.
void count_grid(std::string* out, const CountAxis& axis, double left,
                double right, double top, double height) {
  // The value is subtracted from the bottom edge because y grows downwards: 0 lies at top +
  // height, axis.top at `top`. The line for 0 gets the darker axis colour. The caller draws this
  // before its bars, so that they cover the grid.
  for (uint64_t v = 0; v <= axis.top; v += axis.step) {
    const double y =
        top + height -
        height * static_cast<double>(v) / static_cast<double>(axis.top);
    *out += line(left, y, right, y, v == 0 ? kAxisColour : kGridColour);
    *out += text(left - 6, y + 4, "end", grouped(v), kLabelColour, kSmallFont);
    // The same guard against wrapping round as in count_labels_width.
    if (axis.top - v < axis.step) break;
  }
}

// Horizontal bars, one row per label, on a scale that reaches the largest.
struct BarRow {
  std::string label;  // shown cut, in full in the tooltip
  uint64_t value = 0;
  // Free text that bar_rows prints as it stands. It need not repeat `value`, which alone sets the
  // bar's length.
  std::string figure;  // after the bar
  std::string tooltip;
};

// The room the figures after the bars take.
double figures_width(const std::vector<BarRow>& rows) {
  double widest = 0;
  for (const BarRow& r : rows) {
    widest = std::max(widest, text_width(r.figure, kSmallFont));
  }
  // The 5 is the gap bar_rows leaves between the end of a bar and its figure.
  return widest + 5;
}

// Draws the grid first and the bars over it, with the axis labels 14 below the last row. The scale
// comes from the largest value in `rows`, so two calls side by side have independent scales. A
// full-length bar puts its figure to the right of left + bar_width, where the caller must have
// left at least figures_width(rows) free.
void bar_rows(std::string* out, const std::vector<BarRow>& rows,
              const char* colour, double left, double bar_width, double top,
              double row_height, bool labels) {
  uint64_t largest = 0;
  for (const BarRow& r : rows) largest = std::max(largest, r.value);
  const CountAxis axis = spaced_count_axis(largest, 6, bar_width);
  const double bottom = top + row_height * static_cast<double>(rows.size());
  for (uint64_t v = 0; v <= axis.top; v += axis.step) {
    const double x = left + bar_width * static_cast<double>(v) /
                                static_cast<double>(axis.top);
    *out += line(x, top - 4, x, bottom, v == 0 ? kAxisColour : kGridColour);
    *out +=
        text(x, bottom + 14, "middle", grouped(v), kLabelColour, kSmallFont);
    if (axis.top - v < axis.step) break;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const BarRow& r = rows[i];
    const double y = top + row_height * static_cast<double>(i);
    const double w = bar_width * static_cast<double>(r.value) /
                     static_cast<double>(axis.top);
    // links_chart draws two sets of bars for the same rows and turns the labels off for the
    // second.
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

// Draws two panels over one date axis: inbound bars with the outbound line above, duplicates
// below. Each panel has its own count scale. data.days must not be empty and must be in ascending
// order, since its first and last entries set the period.
Chart traffic_chart(const ChartData& data) {
  const double right = kWidth - 20;
  const double main_top = 40, main_h = 220;
  // The panels are stacked from fixed heights: 40 + 220 + 26 puts the duplicates at 286, and their
  // 70 put the date axis at 356.
  const double dupe_top = main_top + main_h + 26, dupe_h = 70;
  const double axis_y = dupe_top + dupe_h;

  const DayNumber first = data.days.front().day, last = data.days.back().day;
  // Asks for at most (940 - 64) / 3 = 292 columns, about 3 units each. The 64 is the smallest left
  // margin; the real one depends on the count labels, which are not known until the step is
  // chosen.
  const Step step =
      choose_step(first, last, static_cast<int>((right - 64) / 3));
  const std::vector<TrafficColumn> columns = traffic_columns(data, step);
  // Per day of a record, so that days, weeks and months read alike.
  auto per_day = [](uint64_t sum, int days) {
    // A column without a record has no days to divide by. It counts as 0 here and is drawn as a
    // gap later.
    return days == 0 ? 0.0 : static_cast<double>(sum) / days;
  };

  double top_value = 0, top_dupes = 0;
  int gap_columns = 0;
  for (const TrafficColumn& c : columns) {
    if (c.record_days == 0) ++gap_columns;
    top_value = std::max({top_value, per_day(c.echo_in, c.record_days),
                          per_day(c.echo_sent, c.record_days)});
    top_dupes = std::max(top_dupes, per_day(c.dupes, c.record_days));
  }
  // The days of the period are distinct.
  const int64_t gaps = static_cast<int64_t>(last) - first + 1 -
                       static_cast<int64_t>(data.days.size());
  // Rounded up because the axis takes whole counts: a highest average of 12.3 asks for an axis for
  // 13, not 12, which the bar would overshoot.
  const CountAxis axis =
      count_axis(static_cast<uint64_t>(std::ceil(top_value)), 8);
  const CountAxis dupe_axis =
      count_axis(static_cast<uint64_t>(std::ceil(top_dupes)), 3);
  // The turned axis title, then the count labels beside the plot.
  const double title_x = 16;
  // Adds up the title's position, its descent, a gap of 8, the widest count label of either panel
  // and the 6 that count_grid keeps before the plot. Labels 40 wide give 16 + 2.2 + 8 + 40 + 6 =
  // 72.2; narrower ones fall back to 64. Both panels use this edge so that their days line up.
  const double left =
      std::max(64.0, title_x + 0.2 * kSmallFont + 8 +
                         std::max(count_labels_width(axis, kSmallFont),
                                  count_labels_width(dupe_axis, kSmallFont)) +
                         6);
  const double plot = right - left;

  const DayNumber axis_start = columns.front().start;
  const DayNumber axis_end = columns.back().end;
  // Units per day. Columns are placed by date and not by index, so a 31-day month is drawn wider
  // than a 28-day one.
  const double ppd = plot / static_cast<double>(axis_end - axis_start);
  auto x_of = [&](DayNumber d) {
    return left + static_cast<double>(d - axis_start) * ppd;
  };
  auto y_main = [&](double v) {
    return main_top + main_h - main_h * v / static_cast<double>(axis.top);
  };
  auto y_dupe = [&](double v) {
    return dupe_top + dupe_h - dupe_h * v / static_cast<double>(dupe_axis.top);
  };

  Chart chart;
  chart.heading = kTrafficHeading;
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

  // Gaps first, under everything else: a rectangle for each run of
  // columns without a record.
  for (size_t i = 0; i < columns.size(); ++i) {
    // Neighbouring columns without a record are merged into one rectangle that reaches down
    // through both panels, which avoids seams between them.
    if (columns[i].record_days > 0) continue;
    size_t j = i;
    while (j + 1 < columns.size() && columns[j + 1].record_days == 0) ++j;
    out += rect(x_of(columns[i].start), main_top,
                x_of(columns[j].end) - x_of(columns[i].start),
                axis_y - main_top, kGapColour);
    // Continues after the run; the loop's own increment steps past its last column.
    i = j;
  }
  count_grid(&out, axis, left, right, main_top, main_h);
  count_grid(&out, dupe_axis, left, right, dupe_top, dupe_h);
  // Turned by -90 degrees about the text's own anchor, so the title reads upwards and stays
  // centred on the main panel.
  out += format("<g transform=\"rotate(-90 %s %s)\">", px(title_x).c_str(),
                px(main_top + main_h / 2).c_str()) +
         text(title_x, main_top + main_h / 2, "middle",
              "messages " + per_step(step), kLabelColour, kSmallFont) +
         "</g>\n";
  out += text(left, dupe_top - 8, "start", "Duplicates " + per_step(step),
              kLabelColour, kSmallFont);

  // Inbound bars, outbound line, duplicate bars.
  std::string outbound;
  // Says whether the previous column had a value. After a gap the path restarts with M instead of
  // L, so the line breaks there and does not suggest traffic on days without a record: two
  // columns, a gap and one more give M L M.
  bool pen_down = false;
  // With at most 62 columns the outbound values also get dots, which show a value that has gaps on
  // both sides and so no line to it.
  const bool dots = columns.size() <= 62;
  for (const TrafficColumn& c : columns) {
    const double x0 = x_of(c.start), x1 = x_of(c.end);
    const double w = x1 - x0;
    // Space on either side of a bar: 15% of the column, so 10 wide leaves a bar of 7. Below 4 a
    // fixed 0.3 keeps more of the bar, 2.4 out of 3.
    const double pad = w >= 4 ? w * 0.15 : 0.3;
    if (c.record_days == 0) {
      pen_down = false;
      continue;
    }
    const std::string when = column_days(c.start, c.end);
    const double in = per_day(c.echo_in, c.record_days);
    const double sent = per_day(c.echo_sent, c.record_days);
    const double dupes = per_day(c.dupes, c.record_days);
    // The tooltip gives the column's sums while the bars show averages: 700 messages over 7
    // recorded days read "700 in" beside a bar of height 100. The temporary strings behind the
    // c_str() calls last until the end of this statement, so the call must stay one expression.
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
  // Appended after the loop so that the line lies over all the bars. It is empty when no column
  // has a record; otherwise the last space is dropped.
  if (!outbound.empty()) {
    outbound.pop_back();
    out += format(
        "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\" "
        "stroke-linejoin=\"round\"/>\n",
        outbound.c_str(), kOutColour);
  }

  // The date axis.
  for (const DateTick& t : date_ticks(axis_start, axis_end, ppd, kSmallFont)) {
    // A centred tick names a single day and sits in its middle, half a day's width on. The others
    // mark where a span begins: they get a grid line through both panels and a label starting 3 to
    // the right.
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
      step == Step::kDay
          ? "per day"
          : (std::string("per day of a record, averaged by ") + step_name(step))
                .c_str(),
      day_text(first).c_str(), day_text(last).c_str());
  const std::string gap_days =
      plural(static_cast<uint64_t>(gaps), "day", "days");
  // At a step of one day each missing day is a grey column. A coarser column turns grey only if
  // none of its days has a record, so 3 missing days in an otherwise recorded week are counted in
  // the caption without any mention of grey.
  if (gaps > 0 && step == Step::kDay) {
    chart.caption += " Grey: " + gap_days + " without a record.";
  } else if (gaps > 0) {
    chart.caption +=
        format(" %s without a record%s.", gap_days.c_str(),
               gap_columns == 0
                   ? ""
                   : ("; grey: " + step_plural(step) + " without any").c_str());
  }
  return chart;
}

// Takes the first `top` areas in the order of data.areas, without sorting, so the headings hold
// only if the busiest come first. The caption accounts for the areas left out.
Chart areas_chart(const ChartData& data, int top) {
  const size_t shown = std::min(data.areas.size(), static_cast<size_t>(top));
  if (shown == 0) {
    return empty_chart(kAreasHeading, "No area had traffic in the period.",
                       "No area had inbound messages or duplicates.");
  }
  std::vector<BarRow> rows;
  std::vector<std::string> labels;
  uint64_t all_in = 0, shown_in = 0;
  // Sums over every area, shown or not, so that all_in - shown_in in the caption is what the rest
  // brought and cannot go below zero.
  for (const AreaTotals& a : data.areas) all_in += a.echo_in;
  for (size_t i = 0; i < shown; ++i) {
    const AreaTotals& a = data.areas[i];
    shown_in += a.echo_in;
    BarRow r;
    r.label = a.tag;
    r.value = a.echo_in;
    r.figure = grouped(a.echo_in);
    // Duplicates appear only in the figure, as in "12 (1 dupe)"; the bar's length is inbound
    // messages alone.
    if (a.dupes > 0) r.figure += " (" + plural(a.dupes, "dupe", "dupes") + ")";
    r.tooltip = format("%s: %s in, %s sent, %s dupes",
                       tooltip_name(a.tag).c_str(), grouped(a.echo_in).c_str(),
                       grouped(a.echo_sent).c_str(), grouped(a.dupes).c_str());
    rows.push_back(r);
    labels.push_back(a.tag);
  }
  const double left = label_column(labels) + 20;
  const double row_h = 20, top_y = 14;
  Chart chart;
  chart.heading = kAreasHeading;
  chart.width = kWidth;
  chart.height = top_y + row_h * static_cast<double>(shown) + 30;
  chart.svg = svg_open(chart.height, "The busiest areas by inbound messages");
  // The bars get what remains after the labels and the figures, for which at least 150 are kept.
  // With labels at their widest, left is 280 and the bars have 530.
  bar_rows(&chart.svg, rows, kInColour, left,
           kWidth - left - std::max(150.0, figures_width(rows) + 10), top_y,
           row_h, true);
  chart.svg += "</svg>\n";

  chart.caption = format(
      "The %s of the %s with traffic, by inbound messages in the period, "
      "with their duplicates.",
      shown == 1 ? "busiest" : (grouped(shown) + " busiest").c_str(),
      plural(data.areas.size(), "area", "areas").c_str());
  if (shown < data.areas.size()) {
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

// Draws one row per area and one column per step, coloured by level. The labels are measured
// before the map is built, because their width decides how many columns fit. Rows of map.cells are
// matched with `labels` by index, so both must follow the order of data.areas.
Chart heat_map_chart(const ChartData& data, int top) {
  const double cell_h = 16;
  std::vector<std::string> labels;
  for (size_t i = 0; i < std::min(data.areas.size(), static_cast<size_t>(top));
       ++i) {
    labels.push_back(data.areas[i].tag);
  }
  const double left = label_column(labels) + 20;
  const double avail = kWidth - left - 20;
  // At least 1, because the cell limit is divided by it below.
  const int rows = std::max(1, static_cast<int>(labels.size()));
  // The tighter of two limits: 6 units per column and the total number of cells. With left at 280,
  // 660 units allow 110 columns; 1000 rows would lower that to 100.
  const int max_columns =
      std::max(1, std::min(static_cast<int>(avail / 6), kMostHeatCells / rows));
  const HeatMap map = heat_map(data, top, max_columns);
  if (map.cells.empty() || map.starts.empty()) {
    return empty_chart(
        "Inbound messages per area and day",
        "No per-area numbers for the days of the period.",
        "The history keeps per-area numbers for the first 40 days of each "
        "block it holds (a block for each run of rendo -l); none of them "
        "lies in the period.");
  }
  const size_t columns = map.starts.size();
  // Whole units, so that the cells line up with the pattern of empty ones.
  const double cell_w =
      std::floor(std::min(avail / static_cast<double>(columns), 60.0));
  const double top_y = 34;
  const double bottom = top_y + cell_h * static_cast<double>(map.cells.size());
  const std::vector<uint64_t> bounds = level_bounds(map.max, kHeatLevels);
  // The busiest level is always the darkest colour.
  const size_t skipped = kHeatLevels - bounds.size();
  // Each bound is the highest count of its level, so lower_bound finds the first level that holds
  // v. With bounds 2, 10 and 50, a count of 10 gives k = 1 and colour 1 + 2 + 1 = 4. v must not
  // exceed the last bound, or the index would run past the array.
  auto colour_of = [&](uint64_t v) {
    const size_t k = static_cast<size_t>(
        std::lower_bound(bounds.begin(), bounds.end(), v) - bounds.begin());
    return kHeatColours[1 + skipped + k];
  };
  // The end is exclusive: the next column's start, or map.end for the last column.
  auto column_end = [&](size_t col) {
    return col + 1 < columns ? map.starts[col + 1] : map.end;
  };

  Chart chart;
  chart.heading =
      std::string("Inbound messages per area and ") + step_name(map.step);
  chart.width = kWidth;
  chart.height = bottom + 34;
  std::string& out = chart.svg;
  out = svg_open(chart.height, std::string("Inbound messages per area per ") +
                                   step_name(map.step));
  // A cell without messages is not drawn: a pattern of them lies under the
  // columns that have per-area numbers.
  out += format(
      "<defs><pattern id=\"heat-zero\" x=\"%s\" y=\"%s\" width=\"%s\" "
      "height=\"%s\" patternUnits=\"userSpaceOnUse\"><rect width=\"%s\" "
      "height=\"%s\" fill=\"%s\"/></pattern>",
      px(left).c_str(), px(top_y).c_str(), px(cell_w).c_str(),
      px(cell_h).c_str(), px(cell_w - 1).c_str(), px(cell_h - 1).c_str(),
      kHeatColours[0]);
  out +=
      "<pattern id=\"heat-not-kept\" width=\"6\" height=\"6\" "
      "patternUnits=\"userSpaceOnUse\"><rect width=\"6\" height=\"6\" "
      "fill=\"#ffffff\"/><path d=\"M0 6L6 0\" stroke=\"#cbd5e0\" "
      "stroke-width=\"1\"/></pattern></defs>\n";

  // The legend: a swatch per level, then the hatching and the blank.
  bool any_not_kept = false, any_unrecorded = false;
  // A column is in one of three states: recorded with per-area numbers, recorded without them, or
  // not recorded. The legend explains the last two only if they occur, so this must be known
  // before it is drawn.
  for (size_t col = 0; col < columns; ++col) {
    any_not_kept = any_not_kept || (map.recorded[col] && !map.kept[col]);
    any_unrecorded = any_unrecorded || !map.recorded[col];
  }
  // Beside the labels' column, or from the left edge when the levels'
  // figures are too wide for that.
  auto legend = [&](double x, std::string* items) {
    x = legend_item(items, x, 18, kHeatColours[0], "0");
    for (size_t k = 0; k < bounds.size(); ++k) {
      // Each level starts one above the previous bound, and the first at 1, as 0 has its own
      // swatch. Bounds 2 and 10 read "1-2" and "3-10"; a level of one value shows just that
      // number.
      const uint64_t low = k == 0 ? 1 : bounds[k - 1] + 1;
      x = legend_item(items, x, 18, kHeatColours[1 + skipped + k],
                      low == bounds[k]
                          ? grouped(low)
                          : grouped(low) + "-" + grouped(bounds[k]));
    }
    if (any_not_kept) {
      x = legend_item(items, x, 18, "url(#heat-not-kept)", "not kept");
    }
    // An outline cannot come from legend_item, which only fills. The half-unit offsets let the
    // stroke cover the same 12 by 10 box as the other swatches.
    if (any_unrecorded) {
      *items += format(
          "<rect x=\"%s\" y=\"9.5\" width=\"11\" height=\"9\" fill=\"none\" "
          "stroke=\"#cbd5e0\" stroke-width=\"1\"/>\n",
          px(x + 0.5).c_str());
      *items += text(x + 17, 18, "start", "no record", kLabelColour);
      x += 17 + text_width("no record", kFont);
    }
    return x;
  };
  std::string items;
  // The entries go into a separate string because their width is known only once they are built.
  // If they pass the right margin, they are dropped and laid out again from x = 20.
  if (legend(left, &items) > kWidth - 10) {
    items.clear();
    legend(20, &items);
  }
  out += items;

  // Under the cells, one rectangle for each run of columns alike: empty
  // cells where the history has per-area numbers, hatching where its
  // records have none, nothing where it has no record.
  for (size_t col = 0; col < columns; ++col) {
    if (!map.recorded[col]) continue;
    const bool kept = map.kept[col];
    size_t last = col;
    // A run extends only while both flags stay the same, so one rectangle can stand for all its
    // columns.
    while (last + 1 < columns && map.recorded[last + 1] &&
           map.kept[last + 1] == kept) {
      ++last;
    }
    const double x = left + cell_w * static_cast<double>(col);
    const double w = cell_w * static_cast<double>(last - col + 1);
    if (kept) {
      out += rect(x, top_y, w, bottom - top_y, "url(#heat-zero)");
    } else {
      // One unit short on both sides, matching the gap that cells leave. The pattern of empty
      // cells brings its own gaps and so takes the full size above.
      out += rect(x, top_y, w - 1, bottom - top_y - 1, "url(#heat-not-kept)",
                  column_days(map.starts[col], column_end(last)) +
                      ": no per-area numbers kept");
    }
    col = last;
  }

  for (size_t row = 0; row < map.cells.size(); ++row) {
    const double y = top_y + cell_h * static_cast<double>(row);
    const std::string label = shortened(labels[row], kLabelChars);
    const std::string row_text =
        text(left - 8, y + cell_h / 2 + 4, "end", label);
    // text() has no tooltip of its own, so a group around a cut label carries the full name.
    if (label.size() < labels[row].size()) {
      out += "<g><title>" + xml_text(tooltip_name(labels[row])) + "</title>" +
             row_text + "</g>\n";
    } else {
      out += row_text;
    }
    for (size_t col = 0; col < columns; ++col) {
      const uint64_t v = map.cells[row][col];
      // Leaves the background visible, which already shows whether the column is empty, hatched or
      // blank, and saves a rectangle per empty cell.
      if (v == 0) continue;
      out += rect(left + cell_w * static_cast<double>(col), y, cell_w - 1,
                  cell_h - 1, colour_of(v),
                  label + ", " + column_days(map.starts[col], column_end(col)) +
                      ": " + grouped(v));
    }
  }

  // Dates under the columns; a column is cell_w wide whatever its days.
  const double days_per_column =
      static_cast<double>(map.end - map.starts.front()) /
      static_cast<double>(columns);
  // Finds the column that holds d, then moves into it by the share of its days gone by. Ten days
  // into a 30-day column 2 with cells 9 wide gives left + 9 * (2 + 1/3) = left + 21. d must not
  // lie before the first start, as there is no column to the left of it.
  auto x_of = [&](DayNumber d) {
    const size_t col = static_cast<size_t>(
        std::upper_bound(map.starts.begin(), map.starts.end(), d) -
        map.starts.begin() - 1);
    return left + cell_w * (static_cast<double>(col) +
                            static_cast<double>(d - map.starts[col]) /
                                static_cast<double>(column_end(col) -
                                                    map.starts[col]));
  };
  // Columns can differ in days but not in width, so the ticks are spaced by the average width of a
  // day.
  for (const DateTick& t : date_ticks(map.starts.front(), map.end,
                                      cell_w / days_per_column, kSmallFont)) {
    const double x =
        t.centred ? x_of(t.day) + cell_w / days_per_column / 2 : x_of(t.day);
    out += line(x, bottom, x, bottom + 5, kAxisColour);
    out +=
        text(t.centred ? x : x + 3, bottom + 18, t.centred ? "middle" : "start",
             t.label, kLabelColour, kSmallFont);
  }
  out += "</svg>\n";

  chart.caption =
      format("Inbound messages per area per %s for the same areas, %s to %s.",
             step_name(map.step), day_text(map.starts.front()).c_str(),
             day_text(map.end - 1).c_str());
  const DayNumber period_first = data.days.front().day;
  const DayNumber period_last = data.days.back().day;
  // Also explains a map that is shorter than the period at either end. map.end is exclusive, so
  // when it equals period_last that last day is not covered.
  if (any_not_kept || map.starts.front() > period_first ||
      map.end <= period_last) {
    chart.caption +=
        " The history keeps per-area numbers only for the first 40 days of "
        "each block it holds (a block for each run of rendo -l).";
  }
  return chart;
}

// Puts two bar charts side by side over the same rows: inbound echomail with its share on the
// left, duplicates on the right. Links are taken in the order of data.links, up to `top`.
Chart links_chart(const ChartData& data, int top) {
  const size_t shown = std::min(data.links.size(), static_cast<size_t>(top));
  if (shown == 0) {
    return empty_chart(
        kLinksHeading,
        data.files_cut > 0 ? "No link is counted for the period."
                           : "No link sent echomail in the period.",
        data.files_cut > 0
            ? "Links of history files that reach beyond the period are not "
              "counted: the history keeps no per-day numbers for links."
            : "No address sent echomail or duplicates.");
  }
  uint64_t all_in = 0, all_dupes = 0, shown_in = 0;
  // Totals cover the links that are not shown too, so the shares are of all inbound echomail and
  // need not add up to 100% on the chart.
  for (const LinkTotals& l : data.links) {
    all_in += l.echo_in;
    all_dupes += l.dupes;
  }
  std::vector<BarRow> in_rows, dupe_rows;
  std::vector<std::string> labels;
  // A tosser's log that names no packet's echomail tells none per link.
  const bool in_known = data.told.kinds == 0 ||
                        (data.told.node & kNodeBit<&NodeCounters::echo_in>);
  for (size_t i = 0; i < shown; ++i) {
    const LinkTotals& l = data.links[i];
    shown_in += l.echo_in;
    const std::string tip = format(
        "%s: %s in (%s), %s dupes, %s packets of %s bytes, %s netmail in",
        tooltip_name(l.address).c_str(), grouped(l.echo_in).c_str(),
        percent(l.echo_in, all_in).c_str(), grouped(l.dupes).c_str(),
        grouped(l.packets).c_str(), grouped(l.packet_bytes).c_str(),
        grouped(l.net_in).c_str());
    // Filled by position, so the values must follow the order of BarRow's fields. Where the logs
    // do not tell inbound echomail, the figure reads "n/a" instead of a misleading count.
    in_rows.push_back(
        {l.address, l.echo_in,
         in_known ? grouped(l.echo_in) + " (" + percent(l.echo_in, all_in) + ")"
                  : std::string("n/a"),
         tip});
    dupe_rows.push_back({l.address, l.dupes, grouped(l.dupes), tip});
    labels.push_back(l.address);
  }
  const double left = label_column(labels) + 20;
  const double row_h = 20, top_y = 40;
  // Room for the figures after the bars of each side; what wider figures
  // need is taken from the bars.
  const double in_room = std::max(130.0, figures_width(in_rows) + 20);
  const double dupe_room = std::max(60.0, figures_width(dupe_rows) + 10);
  // What the figures need beyond the usual 130 and 60 comes off both sets of bars in the ratio 58
  // to 42. With left at 200 and no extra, the bars are 330.8 and 239.2 wide; an extra 20 makes
  // them 319.2 and 230.8.
  const double extra = in_room - 130 + dupe_room - 60;
  const double in_width = (kWidth - left - extra) * 0.58 - 110;
  const double dupe_left = left + in_width + in_room;
  const double dupe_width = kWidth - dupe_left - dupe_room;

  Chart chart;
  chart.heading = kLinksHeading;
  chart.width = kWidth;
  chart.height = top_y + row_h * static_cast<double>(shown) + 30;
  chart.svg = svg_open(chart.height, "Inbound echomail and duplicates by link");
  chart.svg +=
      text(left, 20, "start", "Inbound echomail and its share", kLabelColour);
  chart.svg += text(dupe_left, 20, "start", "Duplicates", kLabelColour);
  // Both calls get the same top and row height, so a link's two bars share a line and the labels
  // on the left serve both.
  bar_rows(&chart.svg, in_rows, kInColour, left, in_width, top_y, row_h, true);
  bar_rows(&chart.svg, dupe_rows, kDupeColour, dupe_left, dupe_width, top_y,
           row_h, false);
  chart.svg += "</svg>\n";

  chart.caption =
      in_known
          ? format(
                "Each link's inbound echomail, its share of all %s, and its "
                "duplicates (%s in all); local/unk holds the echomail whose "
                "origin the log does not name.",
                plural(all_in, "message", "messages").c_str(),
                grouped(all_dupes).c_str())
          : format(
                "Each link's duplicates (%s in all); its inbound echomail "
                "is n/a: the logs of the period do not tell it.",
                grouped(all_dupes).c_str());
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
