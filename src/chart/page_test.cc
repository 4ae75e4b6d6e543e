/*
 * Builds pages, SVG files and CSV text from small data sets and checks the finished strings. Where
 * nesting or text content matters, the output is parsed back as XML and examined through a flat
 * list of elements, in which parent is an index into the same list; elsewhere the raw string is
 * searched or compared whole. A parse error ends the test at once, because the later checks index
 * into that list.
 */
#include "chart/page.h"

#include <gtest/gtest.h>

#include <string>

#include "chart/charts.h"
#include "chart/svg.h"
#include "testing/chart_fixture.h"
#include "testing/xml_check.h"

namespace rendo {
namespace {

using testing::made_up_data;
using testing::MadeUp;
using testing::parse_xml;
using testing::XmlDocument;
using testing::XmlElement;

// Keeps the order of doc.elements. The pointers go into that list, so the document must be a
// variable that outlives the result, not a temporary.
std::vector<const XmlElement*> named(const XmlDocument& doc,
                                     const std::string& name) {
  std::vector<const XmlElement*> found;
  for (const XmlElement& e : doc.elements) {
    if (e.name == name) found.push_back(&e);
  }
  return found;
}

// The page stands alone: one well-formed file, four charts with captions,
// no script, nothing that a browser would fetch.
TEST(ChartPage, OneSelfContainedFile) {
  PageSettings settings;
  settings.title = "Harbour <Lights> & \"friends\"";
  const std::string page = html_page(made_up_data(MadeUp()), settings);
  ASSERT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  const XmlDocument doc = parse_xml(page);
  ASSERT_EQ(doc.error, "");
  EXPECT_EQ(doc.elements[0].name, "html");

  ASSERT_EQ(named(doc, "h1").size(), 1u);
  EXPECT_EQ(named(doc, "h1")[0]->text,
            "EchoMail Processing Log of Activity for 2:250/10");
  bool title = false, period = false;
  for (const XmlElement* p : named(doc, "p")) {
    // The parsed text has its entities resolved: equality shows that the markup characters of the
    // title were escaped once, neither left raw nor escaped twice.
    title = title || p->text == "Harbour <Lights> & \"friends\"";
    period = period || p->text == "Period: 1994-01-03 to 1994-01-16";
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(period);

  // Each chart in a box of its own that scrolls sideways on a narrow
  // screen, the caption under it.
  int charts = 0;
  for (const XmlElement& e : doc.elements) {
    if (e.name != "svg") continue;
    const XmlElement& box = doc.elements[e.parent];
    EXPECT_EQ(box.name, "div");
    EXPECT_EQ(box.attributes.at("class"), "chart");
    EXPECT_EQ(doc.elements[box.parent].name, "figure");
    ++charts;
  }
  EXPECT_EQ(charts, 4);
  EXPECT_NE(page.find(".chart { overflow-x: auto; }"), std::string::npos);
  EXPECT_EQ(named(doc, "figcaption").size(), 4u);
  EXPECT_EQ(named(doc, "h2").size(), 4u);

  EXPECT_TRUE(named(doc, "script").empty());
  bool policy = false;
  for (const XmlElement& e : doc.elements) {
    for (const auto& [name, value] : e.attributes) {
      EXPECT_NE(name, "href") << e.name;
      EXPECT_NE(name, "src") << e.name;
      EXPECT_NE(name.rfind("on", 0), 0u) << name;  // no event handlers
      // The SVG namespace name is an identifier that browsers do not fetch, so it is the one value
      // with a scheme let through.
      if (value.find("://") != std::string::npos) {
        EXPECT_EQ(value, "http://www.w3.org/2000/svg");
      }
      if (value.find("url(") != std::string::npos) {
        EXPECT_EQ(value.rfind("url(#", 0), 0u) << value;
      }
    }
    policy = policy || (e.name == "meta" && e.attributes.count("content") &&
                        e.attributes.at("content") ==
                            "default-src 'none'; style-src 'unsafe-inline'");
  }
  EXPECT_TRUE(policy);
  EXPECT_EQ(page.find("@import"), std::string::npos);
  // Equal when the first url( of the page refers to an element within it, or when there is none
  // (npos twice). Text in the style element counts here, which the attribute loop does not see.
  EXPECT_EQ(page.find("url("), page.find("url(#"));
}

// The header's numbers are grouped by thousands, decimals too.
TEST(ChartPage, HeaderNumbersInThousands) {
  // Days 3, 6 and so on up to 1,200 are 400 gaps. With the last day missing, the period ends at
  // day 1,199. 800 days of 240 seconds are 192,000 seconds, which is 3,200.0 minutes.
  MadeUp shape;
  shape.days = 1200;
  shape.gap_every = 3;
  const std::string page = html_page(made_up_data(shape), PageSettings());
  // Every third day without a record, the 1,200th too: 800 days of 1,199
  // with a record, 240 seconds of runs each.
  EXPECT_NE(page.find("<td>Days with a record</td><td class=\"n\">800</td>"
                      "<td>of 1,199</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td>Number of runs</td><td class=\"n\">2,400</td>"
                      "<td>3,200.0 minutes</td>"),
            std::string::npos);
  EXPECT_EQ(grouped_tenths(20819.24), "20,819.2");
  EXPECT_EQ(grouped_tenths(0.06), "0.1");
  EXPECT_EQ(grouped_tenths(1234567.0), "1,234,567.0");
}

// The header lines, the chart, and its caption under it.
TEST(ChartPage, ASingleChartAsSvgFile) {
  const ChartData data = made_up_data(MadeUp());
  PageSettings settings;
  settings.title = "Weekly";
  struct Case {
    ChartKind kind;
    const char* heading;
    std::string caption;
  };
  // The limit 20 must equal settings.top, here left at its default, or the captions could be those
  // of different charts.
  for (const Case& c :
       {Case{ChartKind::kTraffic, "Daily traffic", traffic_chart(data).caption},
        Case{ChartKind::kAreas, "The busiest areas",
             areas_chart(data, 20).caption},
        Case{ChartKind::kHeatMap, "Inbound messages per area and day",
             heat_map_chart(data, 20).caption},
        Case{ChartKind::kLinks, "The links", links_chart(data, 20).caption}}) {
    SCOPED_TRACE(c.heading);
    const std::string svg = svg_file(data, settings, c.kind);
    ASSERT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    const XmlDocument doc = parse_xml(svg);
    ASSERT_EQ(doc.error, "");
    const std::vector<const XmlElement*> svgs = named(doc, "svg");
    // One svg is the root of the file, the other the chart nested in it; the root comes first, so
    // svgs[1] is the chart.
    ASSERT_EQ(svgs.size(), 2u);
    EXPECT_EQ(svgs[1]->attributes.at("y"), "80");  // below three lines
    std::vector<std::string> head;
    for (const XmlElement& e : doc.elements) {
      // Depth 1 picks the texts placed directly in the root; labels inside the nested chart lie
      // deeper.
      if (e.name == "text" && e.depth == 1) head.push_back(e.text);
    }
    // Three header lines and at least one caption line; head.begin() + 3 below relies on it.
    ASSERT_GT(head.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 3),
              (std::vector<std::string>{
                  "EchoMail Processing Log of Activity for 2:250/10", "Weekly",
                  std::string(c.heading) + ", 1994-01-03 to 1994-01-16"}));
    // Then the chart's caption, in lines that fit its width.
    std::string caption;
    for (size_t i = 3; i < head.size(); ++i) {
      EXPECT_LE(text_width(head[i], 12), 920) << head[i];
      caption += (i == 3 ? "" : " ") + head[i];
    }
    // Joined with single blanks the lines must give the caption back, so wrapping may break only
    // at a blank and lose no word.
    EXPECT_EQ(caption, c.caption);
  }
}

// Each figure has its chart's heading, on the page and over an .svg file:
// a year's heat map is by week.
TEST(ChartPage, FiguresHaveTheirChartsHeadings) {
  MadeUp shape;
  // 364 days are 52 whole weeks, long enough for the heat map to go by week; the 14 days of the
  // default data go by day.
  shape.days = 364;
  shape.kept_days = 364;
  const ChartData data = made_up_data(shape);
  const XmlDocument doc = parse_xml(html_page(data, PageSettings()));
  ASSERT_EQ(doc.error, "");
  std::vector<std::string> headings;
  for (const XmlElement* h2 : named(doc, "h2")) headings.push_back(h2->text);
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "Daily traffic", "The busiest areas",
                          "Inbound messages per area and week", "The links"}));
  EXPECT_NE(svg_file(data, PageSettings(), ChartKind::kHeatMap)
                .find(">Inbound messages per area and week, 1994-01-03 to "),
            std::string::npos);
}

TEST(ChartPage, CsvHasEveryNumberOfTheDateRecords) {
  ChartData data;
  DayRecord r;
  parse_day("1994-03-07", &r.day);
  uint64_t value = 10;
  for (const auto& field : kDayFieldsOf<uint64_t>) {
    // The values 10 to 25 go in through the member pointers in table order, so a swapped or
    // missing column would show in the row.
    r.numbers.*field.member = value++;
  }
  data.days.push_back(r);
  r.day += 2;
  // The other twelve numbers are zero by aggregate initialisation. 4294967295, the largest
  // unsigned 32-bit value, must not come out negative.
  r.numbers = DayNumbers{99999, 0, 4294967295u, 1};
  data.days.push_back(r);
  EXPECT_EQ(csv_file(data, "\r\n"),
            "date,first_time,last_time,echo_in,echo_sent,dupes,bundle_bytes,"
            "bundles,packet_bytes,packets,run_time,runs,net_in,net_out,"
            "toss_time,scan_time,toss_scan_time\r\n"
            "1994-03-07,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25\r\n"
            "1994-03-09,99999,0,4294967295,1,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
}

}  // namespace
}  // namespace rendo
