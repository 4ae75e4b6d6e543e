// The drawing side: every chart, for histories from one day to decades and
// from no area to 4096, is well-formed SVG (parsed), keeps its labels apart
// and inside its width, shows what it should, and escapes outside texts.
#include "chart/charts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "chart/svg.h"
#include "platform/console.h"
#include "testing/chart_fixture.h"
#include "testing/xml_check.h"

namespace rendo {
namespace {

using testing::made_up_data;
using testing::MadeUp;
using testing::parse_xml;
using testing::XmlDocument;
using testing::XmlElement;

// An absent attribute gives `otherwise`, so the caller can name the default that applies. Text
// that is no number reads as 0.
double number(const XmlElement& e, const char* name, double otherwise = 0) {
  auto it = e.attributes.find(name);
  return it == e.attributes.end() ? otherwise : std::atof(it->second.c_str());
}

struct Box {
  double left, right, top, bottom;
  std::string text;
};

// The box of every <text>, from the same width estimate the layout uses;
// a text turned by a quarter (the axis title, rotate(-90) about its own
// anchor point) stands upright.
std::vector<Box> text_boxes(const XmlDocument& doc) {
  std::vector<Box> boxes;
  for (const XmlElement& e : doc.elements) {
    if (e.name != "text") continue;
    const double size = number(e, "font-size", 12);
    const double x = number(e, "x"), y = number(e, "y");
    const double w = text_width(e.text, size);
    std::string anchor = "start";
    if (e.attributes.count("text-anchor"))
      anchor = e.attributes.at("text-anchor");
    const double left = anchor == "start"    ? x
                        : anchor == "middle" ? x - w / 2
                                             : x - w;
    if (e.parent >= 0 && doc.elements[e.parent].attributes.count("transform")) {
      EXPECT_EQ(doc.elements[e.parent].attributes.at("transform"),
                "rotate(-90 " + px(x) + " " + px(y) + ")");
      EXPECT_EQ(anchor, "middle");
      boxes.push_back(
          {x - size * 0.8, x + size * 0.2, y - w / 2, y + w / 2, e.text});
      continue;
    }
    boxes.push_back({left, left + w, y - size * 0.8, y + size * 0.2, e.text});
  }
  return boxes;
}

// A failed ASSERT leaves only this helper, not the test that called it, so the remaining charts
// are still examined. It also keeps the root from being read in a document without elements.
void expect_readable(const Chart& chart) {
  const XmlDocument doc = parse_xml(chart.svg);
  ASSERT_EQ(doc.error, "") << chart.svg.substr(0, 2000);
  ASSERT_FALSE(doc.elements.empty());
  const XmlElement& root = doc.elements[0];
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.attributes.at("viewBox"), "0 0 960 " + px(chart.height));
  EXPECT_FALSE(chart.caption.empty());
  const std::vector<Box> boxes = text_boxes(doc);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& a = boxes[i];
    EXPECT_GE(a.left, 0) << a.text;
    EXPECT_LE(a.right, chart.width) << a.text;
    EXPECT_GE(a.top, 0) << a.text;
    EXPECT_LE(a.bottom, chart.height) << a.text;
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& b = boxes[j];
      // Being clear of each other on one axis is enough. Half a unit of overlap is forgiven: a
      // label ending at 100.4 passes beside one starting at 100, while one ending at 100.6 must be
      // apart vertically.
      const bool apart = a.right <= b.left + 0.5 || b.right <= a.left + 0.5 ||
                         a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
      EXPECT_TRUE(apart) << "'" << a.text << "' and '" << b.text << "'";
    }
  }
}

int count_of(const std::string& svg, const std::string& what) {
  int n = 0;
  for (size_t at = svg.find(what); at != std::string::npos;
       at = svg.find(what, at + 1)) {
    ++n;
  }
  return n;
}

struct Shape {
  const char* name;
  MadeUp data;
  int top;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shape.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class ChartShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(ChartShapes, WellFormedWithLabelsApart) {
  const Shape& s = GetParam();
  const ChartData data = made_up_data(s.data);
  {
    SCOPED_TRACE("traffic");
    expect_readable(traffic_chart(data));
  }
  {
    SCOPED_TRACE("areas");
    expect_readable(areas_chart(data, s.top));
  }
  {
    SCOPED_TRACE("heat map");
    expect_readable(heat_map_chart(data, s.top));
  }
  {
    SCOPED_TRACE("links");
    expect_readable(links_chart(data, s.top));
  }
}

INSTANTIATE_TEST_SUITE_P(
    FromADayToDecades, ChartShapes,
    ::testing::Values(
        Shape{"OneDay", {"1994-01-03", 1, 0, 1, 1, 40}, 20},
        Shape{"AWeek", {"1993-12-20", 7, 0, 31, 6, 40}, 20},
        Shape{"TwoWeeksWithGaps", {"1993-12-20", 14, 3, 40, 6, 40}, 10},
        Shape{"FortyFiveDays", {"1994-01-01", 45, 0, 12, 5, 40}, 20},
        Shape{"AYear", {"1994-01-03", 364, 9, 35, 5, 40}, 20},
        Shape{"AYearKeptWhole", {"1994-01-01", 365, 0, 50, 8, 365}, 50},
        Shape{"ThreeYears", {"1994-01-01", 1100, 0, 200, 40, 1100}, 20},
        Shape{"TenYears", {"1990-01-01", 3650, 30, 4096, 4096, 3650}, 20},
        Shape{"AllAreasShown", {"1994-01-01", 30, 0, 300, 300, 30}, 300},
        // Counts of seven and of ten digits: the axis labels and titles
        // and the figures after the bars keep apart.
        Shape{"SevenDigits", {"1994-01-03", 60, 0, 30, 8, 60, 10000}, 20},
        Shape{"TenDigits", {"1994-01-03", 364, 5, 30, 8, 364, 20000000}, 20},
        Shape{"NoAreaNoLink", {"1994-01-01", 10, 0, 0, 0, 40}, 20}),
    [](const ::testing::TestParamInfo<Shape>& info) {
      return std::string(info.param.name);
    });

// However far apart the days and however many the areas, every chart
// keeps to a few hundred columns and draws no empty cell.
TEST(ChartBounds, TenThousandYearsOfFourThousandAreas) {
  ChartData data;
  data.system_address = "1:1/1";
  DayRecord r;
  parse_day("0000-01-01", &r.day);
  r.numbers.echo_in = 4096;
  data.days.push_back(r);
  parse_day("9999-12-31", &r.day);
  data.days.push_back(r);
  for (int a = 0; a < 4096; ++a) {
    AreaTotals t;
    t.tag = format("AREA.%04d", a);
    t.echo_in = 2;
    t.daily = {{data.days[0].day, 1}, {data.days[1].day, 1}};
    data.areas.push_back(t);
  }
  LinkTotals link;
  link.address = "1:1/2";
  link.echo_in = 8192;
  data.links.push_back(link);

  const Chart traffic = traffic_chart(data);
  EXPECT_NE(traffic.caption.find("averaged by century"), std::string::npos)
      << traffic.caption;
  // A bar and a tooltip of each of the two centuries with a record, one
  // grey run between them.
  EXPECT_EQ(count_of(traffic.svg, "<title>"), 4);
  EXPECT_EQ(count_of(traffic.svg, "fill=\"#edf0f3\""), 1 + 1);
  EXPECT_LT(traffic.svg.size(), 20000u);
  expect_readable(traffic);

  const Chart heat = heat_map_chart(data, 4096);
  EXPECT_NE(heat.caption.find("per century"), std::string::npos)
      << heat.caption;
  // The cells with messages; the legend's 0, its one level and "no
  // record"; the two patterns; under the cells, empty ones for the two
  // centuries, nothing between them.
  EXPECT_EQ(count_of(heat.svg, "<rect"), 2 * 4096 + 3 + 2 + 2);
  EXPECT_LT(heat.svg.size(), 2000000u);
  const Chart areas = areas_chart(data, 4096);
  EXPECT_LT(areas.svg.size(), 1500000u);
}

// Tags and addresses of megabytes: every label is cut to the same width
// and every tooltip to 255 characters and the length; with ten-digit
// counts beside the widest labels, everything still keeps apart.
TEST(ChartBounds, MegabyteTagsAreCut) {
  MadeUp shape;
  shape.scale = 1000000000;
  ChartData data = made_up_data(shape);
  const std::string long_tag = std::string(4 << 20, 'T');
  data.areas[0].tag = long_tag;
  data.areas[1].tag = std::string(4 << 20, 'U');
  data.links[0].address = std::string(4 << 20, '1');
  const std::string cut = std::string(25, 'T') + "...";
  const std::string tip = std::string(252, 'T') + "... (4,194,304 characters)";
  for (const Chart& chart : {areas_chart(data, 20), heat_map_chart(data, 20),
                             links_chart(data, 20)}) {
    EXPECT_LT(chart.svg.size(), 100000u);
    expect_readable(chart);
  }
  const Chart areas = areas_chart(data, 20);
  EXPECT_EQ(count_of(areas.svg, ">" + cut + "</text>"), 1);
  EXPECT_EQ(count_of(areas.svg, "<title>" + tip + ": "), 1);
  const Chart heat = heat_map_chart(data, 20);
  EXPECT_EQ(count_of(heat.svg, ">" + cut + "</text>"), 1);
  EXPECT_EQ(count_of(heat.svg, "<title>" + tip + "</title>"), 1);
  // A cell names its row by the label.
  EXPECT_EQ(count_of(heat.svg, "<title>" + cut + ", 1994-01-03: "), 1);
  EXPECT_EQ(
      count_of(links_chart(data, 20).svg, "<title>" + std::string(252, '1') +
                                              "... (4,194,304 characters): "),
      2);
}

TEST(ChartContents, TopAreasAndLinksWithTheRestInTheCaption) {
  MadeUp shape;
  shape.areas = 4096;
  shape.links = 30;
  const ChartData data = made_up_data(shape);
  uint64_t rest = 0;
  for (size_t i = 20; i < data.areas.size(); ++i) rest += data.areas[i].echo_in;

  const Chart areas = areas_chart(data, 20);
  // A bar per area, each with its tooltip.
  EXPECT_EQ(count_of(areas.svg, "<title>AREA.NUMBER."), 20);
  EXPECT_NE(areas.caption.find("The 20 busiest of the 4,096 areas"),
            std::string::npos)
      << areas.caption;
  EXPECT_NE(areas.caption.find("The other 4,076 areas brought " +
                               grouped(rest) + " messages"),
            std::string::npos)
      << areas.caption;

  // A cell for each day with messages; the others are not drawn.
  const Chart heat = heat_map_chart(data, 20);
  EXPECT_EQ(count_of(heat.svg, "<title>AREA.NUMBER.0, "),
            static_cast<int>(data.areas[0].daily.size()));
  EXPECT_EQ(count_of(heat.svg, "<title>AREA.NUMBER.19, "),
            static_cast<int>(data.areas[19].daily.size()));
  EXPECT_EQ(count_of(heat.svg, "<title>AREA.NUMBER.20, "), 0);
  EXPECT_EQ(data.areas[0].daily.size(), 13u);  // of 14 days

  const Chart links = links_chart(data, 5);
  // Inbound and duplicate bars for each of the five links shown.
  EXPECT_EQ(count_of(links.svg, "<title>1:234/6: 1,000 in"), 2);
  EXPECT_EQ(count_of(links.svg, "<title>1:234/"), 10);
  EXPECT_NE(links.caption.find("The other 25 links sent"), std::string::npos)
      << links.caption;
}

TEST(ChartContents, ColoursMeanTheSameEverywhere) {
  const ChartData data = made_up_data(MadeUp());
  const std::string inbound = "fill=\"#2b6cb0\"";
  const std::string dupes = "fill=\"#dd6b20\"";
  // Lower bounds, as other elements such as a legend may use the same fill. The areas chart draws
  // no duplicates, so orange must not occur there at all.
  EXPECT_GT(count_of(traffic_chart(data).svg, inbound), 14);
  EXPECT_GT(count_of(traffic_chart(data).svg, dupes), 10);
  EXPECT_GT(count_of(areas_chart(data, 20).svg, inbound), 7);
  EXPECT_GT(count_of(links_chart(data, 20).svg, inbound), 3);
  EXPECT_GT(count_of(links_chart(data, 20).svg, dupes), 3);
  EXPECT_EQ(count_of(areas_chart(data, 20).svg, dupes), 0);
}

// The traffic chart marks days without a record and breaks its line there;
// a long period is drawn by week or month.
TEST(ChartContents, GapsAndAggregation) {
  MadeUp shape;
  shape.gap_every = 5;  // 14 days: the 5th and the 10th are missing
  Chart chart = traffic_chart(made_up_data(shape));
  EXPECT_EQ(count_of(chart.svg, "fill=\"#edf0f3\""), 1 + 2);  // legend too
  // The text before the M has nine characters, so the search for the closing quote starts past the
  // opening one. Two missing days leave three runs, days 1 to 4, 6 to 9 and 11 to 14, and each run
  // starts with its own M.
  const size_t path = chart.svg.find("<path d=\"M");
  ASSERT_NE(path, std::string::npos);
  const std::string d =
      chart.svg.substr(path, chart.svg.find('"', path + 9) - path);
  EXPECT_EQ(count_of(d, "M"), 3);
  EXPECT_NE(chart.caption.find("Grey: 2 days without a record."),
            std::string::npos)
      << chart.caption;

  // A fresh shape drops the gaps. The 364 days from 1994-01-03 are 52 full weeks, the last
  // starting on 1994-12-26, so their titles can all begin with 1994.
  shape = MadeUp();
  shape.days = 364;
  chart = traffic_chart(made_up_data(shape));
  EXPECT_NE(chart.caption.find("averaged by week"), std::string::npos);
  EXPECT_EQ(count_of(chart.svg, "<title>1994-"), 2 * 52);  // in and dupes

  shape.days = 3650;
  chart = traffic_chart(made_up_data(shape));
  EXPECT_NE(chart.caption.find("averaged by month"), std::string::npos);
}

TEST(ChartContents, OutsideTextsAreEscaped) {
  ChartData data = made_up_data(MadeUp());
  // Byte 8E has to arrive as C3 84, the UTF-8 form of Ä, so the tag must be converted as well as
  // escaped.
  data.areas[0].tag = "<B>&\"X\x8E";
  data.links[0].address = "1:1/1<script>";
  for (const Chart& chart : {areas_chart(data, 20), heat_map_chart(data, 20),
                             links_chart(data, 20)}) {
    const XmlDocument doc = parse_xml(chart.svg);
    ASSERT_EQ(doc.error, "");
    bool seen = false;
    for (const XmlElement& e : doc.elements) {
      if (e.name == "script") ADD_FAILURE() << "a script element";
      // The parser has undone the escaping, so raw characters are compared. A match at the start
      // is enough, as more text may follow. Either text will do, because a chart shows areas or
      // links.
      seen = seen || e.text.find("<B>&\"X\xC3\x84") == 0 ||
             e.text.find("1:1/1<script>") == 0;
    }
    EXPECT_TRUE(seen);
  }
}

TEST(ChartContents, HeatMapSaysWhichDaysItCovers) {
  MadeUp shape;
  shape.days = 364;
  shape.kept_days = 40;
  Chart chart = heat_map_chart(made_up_data(shape), 20);
  EXPECT_NE(chart.caption.find("per day for the same areas, 1994-01-03 to "
                               "1994-02-11. The history keeps per-area "
                               "numbers only for the first 40 days of each "
                               "block it holds"),
            std::string::npos)
      << chart.caption;

  shape.kept_days = 0;
  chart = heat_map_chart(made_up_data(shape), 20);
  EXPECT_NE(chart.svg.find("No per-area numbers"), std::string::npos);
}

// The heading and the caption name what a column of the heat map holds.
TEST(ChartContents, HeatMapNamesItsColumnStep) {
  const struct {
    int days;
    const char* step;
  } cases[] = {{14, "day"}, {364, "week"}, {1500, "month"}, {20000, "year"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    MadeUp shape;
    shape.days = c.days;
    shape.kept_days = c.days;
    const Chart chart = heat_map_chart(made_up_data(shape), 20);
    EXPECT_EQ(chart.heading,
              std::string("Inbound messages per area and ") + c.step);
    EXPECT_EQ(
        chart.caption.rfind(std::string("Inbound messages per area per ") +
                                c.step + " for the same areas, ",
                            0),
        0u)
        << chart.caption;
  }
}

}  // namespace
}  // namespace rendo
