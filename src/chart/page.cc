/*
 * Turns one ChartData into finished output: an HTML page with a totals table and the four charts,
 * a standalone SVG of a single chart, or a CSV of the daily numbers. The page and the SVG share
 * their heading, period and choice of chart, and both put texts through xml_text before they join
 * the markup, while the charts' own SVG goes in as it is. Both read the first and last entry of
 * data.days, so they need at least one day, in date order. The CSV takes an empty history and then
 * holds just its header row.
 */
#include "chart/page.h"

#include "chart/charts.h"
#include "chart/svg.h"
#include "output/report_header.h"
#include "platform/console.h"

namespace rendo {

namespace {

// Used both to measure the caption when it is cut into lines and to draw it; the two must agree or
// lines run past the edge.
constexpr double kCaptionFont = 12;

// Kept inline because the page's Content-Security-Policy allows inline styles and blocks
// everything else, so fonts or images by URL would not load. The 1002px of main is a 960 wide
// chart plus 20px padding and 1px border on both sides of its figure.
constexpr const char* kStyle = R"(
body { margin: 0; padding: 24px; background: #f7f8fa; color: #1a202c;
  font-family: "DejaVu Sans", Verdana, Arial, sans-serif; font-size: 14px; }
main { max-width: 1002px; margin: 0 auto; }
header, figure { background: #ffffff; border: 1px solid #e2e8f0;
  border-radius: 6px; margin: 0 0 20px 0; padding: 16px 20px; }
h1 { font-size: 22px; margin: 0 0 4px 0; }
h2 { font-size: 17px; margin: 0 0 10px 0; }
p { margin: 2px 0; }
.title { font-size: 16px; }
.period { color: #4a5568; }
table { border-collapse: collapse; margin-top: 12px; }
td { padding: 2px 18px 2px 0; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
.chart { overflow-x: auto; }
svg { display: block; }
figcaption { color: #4a5568; margin-top: 8px; line-height: 1.4; }
footer { color: #718096; font-size: 12px; text-align: center; }
@media (max-width: 640px) {
  body { padding: 8px; }
  header, figure { padding: 12px 10px; }
  td { padding-right: 10px; }
}
)";

std::string heading(const ChartData& data) {
  return report_header_title(data.system_address);
}

// Needs a non-empty data.days. svg_file cuts the first 8 characters off this text, so a change to
// how it opens must be matched there.
std::string period(const ChartData& data) {
  return period_text(day_text(data.days.front().day),
                     day_text(data.days.back().day));
}

std::string totals_table(const ChartData& data) {
  const DayNumbers t = period_totals(data);
  // Both ends count: from day 10 to day 12 is 3 days. Days without a record are in the span but
  // not in data.days.size().
  const DayNumber span = data.days.back().day - data.days.front().day + 1;
  // The value and the note are escaped here, the name is not, so names must be literals free of
  // markup.
  auto row = [](const char* name, const std::string& value,
                const std::string& note = "") {
    return "<tr><td>" + std::string(name) + "</td><td class=\"n\">" +
           xml_text(value) + "</td><td>" + xml_text(note) + "</td></tr>\n";
  };
  // A figure no day's logs tell is n/a; days that say nothing of their
  // logs are Vorn's, which tell every figure.
  using D = DayCounters;
  const uint32_t known = data.told.kinds == 0 ? ~uint32_t{0} : data.known;
  auto figure = [&](uint64_t value, uint32_t bit) {
    return (known & bit) ? grouped(value) : std::string("n/a");
  };
  const bool in = known & kDayBit<&D::echo_in>;
  const bool sent = known & kDayBit<&D::echo_sent>;
  std::string ratio;
  // A ratio needs both figures known and a divisor above zero; otherwise it stays empty and the
  // row gets no note. 200 in and 500 sent give 2.5, shown after "1:".
  if (t.echo_in > 0 && in && sent) {
    ratio = "1:" + grouped_tenths(static_cast<double>(t.echo_sent) /
                                  static_cast<double>(t.echo_in));
  }
  std::string out = "<table>\n";
  out += row("Days with a record", grouped(data.days.size()),
             "of " + grouped(static_cast<uint64_t>(span)));
  out += row("Inbound echomail", figure(t.echo_in, kDayBit<&D::echo_in>));
  out += row("Outbound echomail", figure(t.echo_sent, kDayBit<&D::echo_sent>),
             ratio.empty() ? "" : "inbound:outbound " + ratio);
  out += row("Duplicate echomail", figure(t.dupes, kDayBit<&D::dupes>));
  out += row("Inbound netmail", figure(t.net_in, kDayBit<&D::net_in>));
  out += row("Outbound netmail", figure(t.net_out, kDayBit<&D::net_out>));
  // The count and the bytes have a bit each, so one can be n/a while the other has a number.
  out += row("Inbound packets", figure(t.packets, kDayBit<&D::packets>),
             figure(t.packet_bytes, kDayBit<&D::packet_bytes>) + " bytes");
  out += row("Inbound compressed mail",
             figure(t.bundles, kDayBit<&D::bundles>) + " bundles",
             figure(t.bundle_bytes, kDayBit<&D::bundle_bytes>) + " bytes");
  // run_time is in seconds: 90 becomes 1.5 minutes.
  out += row(
      "Number of runs", figure(t.runs, kDayBit<&D::runs>),
      (known & kDayBit<&D::run_time>)
          ? grouped_tenths(static_cast<double>(t.run_time) / 60.0) + " minutes"
          : "n/a");
  // Without binkd logs the row is left out altogether rather than shown as n/a.
  if (data.told.kinds & kBinkdLogs) {
    out += row("Mailer sessions", figure(t.sessions, kDayBit<&D::sessions>));
  }
  out += row("Areas with traffic", grouped(data.areas.size()));
  out += row("Links", grouped(data.links.size()),
             data.files_cut > 0 ? "of history files wholly in the period" : "");
  // The kinds of log, where others than Vorn's told the period.
  if ((data.told.kinds & ~kVornLogs) != 0) {
    // Joined in the fixed order of the list below: Vorn and hpt logs give "Vorn, hpt". Vorn alone,
    // or no kind at all, never gets here.
    std::string kinds;
    for (const auto& [bit, name] :
         {std::pair{kVornLogs, "Vorn"}, std::pair{kCrashMailLogs, "CrashMail"},
          std::pair{kHptLogs, "hpt"}, std::pair{kBinkdLogs, "binkd"}}) {
      if (data.told.kinds & bit)
        kinds += (kinds.empty() ? "" : ", ") + std::string(name);
    }
    out += row("Figures from the logs of", kinds, "n/a: not in these logs");
  }
  return out + "</table>\n";
}

Chart chart_of(const ChartData& data, const PageSettings& s, ChartKind kind) {
  switch (kind) {
    case ChartKind::kTraffic:
      return traffic_chart(data);
    case ChartKind::kAreas:
      return areas_chart(data, s.top);
    case ChartKind::kHeatMap:
      return heat_map_chart(data, s.top);
    case ChartKind::kLinks:
      return links_chart(data, s.top);
  }
  // Reached only by a value outside the four kinds, which an enum can hold; the switch has no
  // default, so compilers can warn when a new kind is not handled.
  return traffic_chart(data);
}

}  // namespace

// The policy stands before the style element because a policy in a meta tag governs only what
// follows it.
std::string html_page(const ChartData& data, const PageSettings& settings) {
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\"/>\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
      "'none'; style-src 'unsafe-inline'\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\"/>\n";
  out += "<title>" + xml_text(heading(data)) + "</title>\n";
  out +=
      std::string("<style>") + kStyle + "</style>\n</head>\n<body>\n<main>\n";
  out += "<header>\n<h1>" + xml_text(heading(data)) + "</h1>\n";
  if (!settings.title.empty()) {
    out += "<p class=\"title\">" + xml_text(settings.title) + "</p>\n";
  }
  out += "<p class=\"period\">" + xml_text(period(data)) + "</p>\n";
  out += totals_table(data) + "</header>\n";
  for (ChartKind kind : {ChartKind::kTraffic, ChartKind::kAreas,
                         ChartKind::kHeatMap, ChartKind::kLinks}) {
    const Chart chart = chart_of(data, settings, kind);
    out += "<figure>\n<h2>" + xml_text(chart.heading) + "</h2>\n";
    // Drawn at their own width, never narrower: a narrow screen scrolls
    // them sideways.
    out += "<div class=\"chart\">\n" + chart.svg + "</div>\n";
    out += "<figcaption>" + xml_text(chart.caption) + "</figcaption>\n";
    out += "</figure>\n";
  }
  // The inner format's string is a temporary that lives until this whole statement ends, so its
  // c_str() is still valid inside the outer call.
  out += format(
      "<footer>%s, %s of the history.</footer>\n", "Made by rendo-chart",
      data.files_read == 1 ? "from one file"
                           : format("from %d files", data.files_read).c_str());
  return out + "</main>\n</body>\n</html>\n";
}

// Stacks header lines, chart and wrapped caption. The heights are worked out first, since the root
// element states the total before anything is drawn.
std::string svg_file(const ChartData& data, const PageSettings& settings,
                     ChartKind kind) {
  Chart chart = chart_of(data, settings, kind);
  std::vector<std::string> lines = {heading(data)};
  if (!settings.title.empty()) lines.push_back(settings.title);
  lines.push_back(chart.heading + ", " + period(data).substr(8));
  // Two header lines give 60, with baselines at 28 and 48; a title makes it three lines and 80.
  const double head = 20.0 + 20.0 * static_cast<double>(lines.size());
  // The caption under the chart, cut into lines at blanks.
  std::vector<std::string> caption(1);
  size_t start = 0;
  while (start < chart.caption.size()) {
    size_t end = chart.caption.find(' ', start);
    if (end == std::string::npos) end = chart.caption.size();
    const std::string word = chart.caption.substr(start, end - start);
    const std::string longer =
        caption.back().empty() ? word : caption.back() + " " + word;
    // The width limit leaves 20 units on either side. A word too wide for any line still goes on
    // an empty one, uncut, so no blank line comes before it.
    if (!caption.back().empty() &&
        text_width(longer, kCaptionFont) > chart.width - 40) {
      caption.push_back(word);
    } else {
      caption.back() = longer;
    }
    start = end + 1;
  }
  // For a head of 60, a chart 300 high and two caption lines: 60 + 300 + 10 + 34 = 404. The
  // caption baselines fall at 370 and 387, which leaves 17 below the last.
  const double height =
      head + chart.height + 10 + 17.0 * static_cast<double>(caption.size());
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %s %s\" "
      "width=\"%s\" height=\"%s\" font-family=\"DejaVu Sans, Verdana, "
      "Arial, sans-serif\">\n",
      px(chart.width).c_str(), px(height).c_str(), px(chart.width).c_str(),
      px(height).c_str());
  // Comes first because SVG paints in document order; later it would cover the chart.
  out += format("<rect width=\"%s\" height=\"%s\" fill=\"#ffffff\"/>\n",
                px(chart.width).c_str(), px(height).c_str());
  for (size_t i = 0; i < lines.size(); ++i) {
    out += format(
        "<text x=\"%s\" y=\"%s\" text-anchor=\"middle\" font-size=\"%s\"%s>",
        px(chart.width / 2).c_str(), px(28.0 + 20.0 * i).c_str(),
        i == 0 ? "17" : "13", i == 0 ? " font-weight=\"bold\"" : "");
    out += xml_text(lines[i]) + "</text>\n";
  }
  // The chart nested below the header lines.
  out += chart.svg.insert(4, format(" y=\"%s\"", px(head).c_str()));
  for (size_t i = 0; i < caption.size(); ++i) {
    out += format("<text x=\"20\" y=\"%s\" font-size=\"%s\" fill=\"#4a5568\">",
                  px(head + chart.height + 10 + 17.0 * i).c_str(),
                  px(kCaptionFont).c_str());
    out += xml_text(caption[i]) + "</text>\n";
  }
  return out + "</svg>\n";
}

// Header and rows walk the same field table, which keeps the columns lined up when a field is
// added. Days without a record get no row, and line_end closes the last line too.
std::string csv_file(const ChartData& data, const char* line_end) {
  std::string out = "date";
  for (const auto& field : kDayFieldsOf<uint64_t>) {
    out += std::string(",") + field.name;
  }
  out += line_end;
  for (const DayRecord& r : data.days) {
    out += day_text(r.day);
    for (const auto& field : kDayFieldsOf<uint64_t>) {
      // The cast matches %llu on platforms where uint64_t is a different type, such as unsigned
      // long.
      out += format(",%llu",
                    static_cast<unsigned long long>(r.numbers.*field.member));
    }
    out += line_end;
  }
  return out;
}

}  // namespace rendo
