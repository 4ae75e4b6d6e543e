#include "chart/svg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rendo {
namespace {

DayNumber day(const char* text) {
  DayNumber d = 0;
  EXPECT_TRUE(parse_day(text, &d)) << text;
  return d;
}

TEST(SvgText, EscapesMarkupAndKeepsDosCharacters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"FIDO.GENERAL", "FIDO.GENERAL"},
      {"A&B<C>\"D'", "A&amp;B&lt;C&gt;&quot;D&#39;"},
      {"</svg><script>", "&lt;/svg&gt;&lt;script&gt;"},
      // Code page 437: u umlaut, A umlaut, a box line, the sharp s.
      {"\x81\x8E\xC4\xE1", "&#xFC;&#xC4;&#x2500;&#xDF;"},
      {"\xFF", "&#xA0;"},
      // Control characters have no place in XML, not even as references.
      {std::string("a\x01"
                   "b\x1B\x7F",
                   5),
       "a&#xFFFD;b&#xFFFD;&#xFFFD;"},
      {"tab\tend", "tab&#xFFFD;end"},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_text(c.in), c.out) << c.in;
}

TEST(SvgText, NumbersInGroupsOfThree) {
  EXPECT_EQ(grouped(0), "0");
  EXPECT_EQ(grouped(999), "999");
  EXPECT_EQ(grouped(1000), "1,000");
  EXPECT_EQ(grouped(1234567), "1,234,567");
  EXPECT_EQ(grouped(UINT64_MAX), "18,446,744,073,709,551,615");
  EXPECT_EQ(shortened("SHORT", 28), "SHORT");
  EXPECT_EQ(shortened("ENGLISH_TUTOR_WORLD", 10), "ENGLISH...");
  EXPECT_EQ(px(12.0), "12");
  EXPECT_EQ(px(12.25), "12.2");
  EXPECT_EQ(px(-0.01), "0");
}

TEST(SvgAxes, CountAxesEndAtANiceNumberAboveTheLargest) {
  struct Case {
    uint64_t largest;
    int steps;
    uint64_t step, top;
  };
  const Case cases[] = {
      {0, 5, 1, 1},
      {1, 5, 1, 1},
      {7, 5, 2, 8},
      {10, 5, 2, 10},
      {101, 6, 20, 120},
      {311, 8, 50, 350},
      {6, 3, 2, 6},
      {999999, 5, 200000, 1000000},
      {UINT64_MAX / 4, 8, 1000000000000000000ull, 5000000000000000000ull},
      {UINT64_MAX, 5, UINT64_MAX, UINT64_MAX},
  };
  for (const Case& c : cases) {
    const CountAxis axis = count_axis(c.largest, c.steps);
    EXPECT_EQ(axis.step, c.step) << c.largest;
    EXPECT_EQ(axis.top, c.top) << c.largest;
  }
}

TEST(SvgAxes, ColourLevelsGrowGeometrically) {
  EXPECT_EQ(level_bounds(0, 5), std::vector<uint64_t>{});
  EXPECT_EQ(level_bounds(1, 5), std::vector<uint64_t>{1});
  EXPECT_EQ(level_bounds(3, 5), (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(level_bounds(40, 5), (std::vector<uint64_t>{1, 3, 8, 19, 40}));
  EXPECT_EQ(level_bounds(1000, 5),
            (std::vector<uint64_t>{3, 15, 62, 250, 1000}));
}

std::string labels(const std::vector<DateTick>& ticks) {
  std::string out;
  for (const DateTick& t : ticks) out += t.label + "|";
  return out;
}

// A plot 880 px wide, as on the charts.
std::vector<DateTick> ticks_for(const char* first, const char* last) {
  const DayNumber f = day(first), end = day(last) + 1;
  return date_ticks(f, end, 880.0 / (end - f), 11);
}

TEST(SvgAxes, DateTicksAsThePeriodNeeds) {
  EXPECT_EQ(labels(ticks_for("1993-12-20", "1993-12-26")),
            "20 Dec|21 Dec|22 Dec|23 Dec|24 Dec|25 Dec|26 Dec|");
  EXPECT_TRUE(ticks_for("1993-12-20", "1993-12-26")[0].centred);
  // Too many days for a label each: every other day.
  EXPECT_EQ(labels(ticks_for("1994-01-01", "1994-01-31")).substr(0, 27),
            "1 Jan|3 Jan|5 Jan|7 Jan|9 J");
  // Mondays; the start of the axis is a Thursday and labelled too.
  EXPECT_EQ(labels(ticks_for("1994-03-03", "1994-05-20")),
            "3 Mar|7 Mar|14 Mar|21 Mar|28 Mar|4 Apr|11 Apr|18 Apr|25 Apr|"
            "2 May|9 May|16 May|");
  // Months: the year with the first label and where it changes. The
  // month the axis starts in comes first, as its first day lies before
  // the axis; a start on the first of a month is that month's mark; with
  // no room for the start's label, the first mark names its year.
  const struct {
    const char *first, *last, *labels;
  } months[] = {
      {"1994-01-03", "1995-01-01",
       "Jan 1994|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|"},
      {"1994-01-01", "1994-12-31",
       "Jan 1994|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|"},
      {"1993-11-03", "1994-10-31",
       "Nov 1993|Dec|Jan 1994|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"},
      {"1994-06-15", "1995-05-31",
       "Jul 1994|Aug|Sep|Oct|Nov|Dec|Jan 1995|Feb|Mar|Apr|May|"},
      // Quarters.
      {"1993-11-20", "1996-10-31",
       "Jan 1994|Apr|Jul|Oct|Jan 1995|Apr|Jul|Oct|Jan 1996|Apr|Jul|Oct|"},
  };
  for (const auto& m : months) {
    EXPECT_EQ(labels(ticks_for(m.first, m.last)), m.labels) << m.first;
  }
  EXPECT_EQ(labels(ticks_for("1990-01-01", "1999-12-31")),
            "1990|1991|1992|1993|1994|1995|1996|1997|1998|1999|");
  EXPECT_EQ(labels(ticks_for("1900-01-01", "1999-12-31")),
            "1900|1905|1910|1915|1920|1925|1930|1935|1940|1945|1950|1955|"
            "1960|1965|1970|1975|1980|1985|1990|1995|");
}

// Whatever the period and the width, no two labels overlap and none runs
// past the end of the axis.
TEST(SvgAxes, DateLabelsNeverOverlap) {
  const DayNumber first = day("1994-01-01");
  for (int days : {1,   2,   5,   7,   10,  14,   20,   31,   45,    60,   90,
                   120, 200, 365, 400, 730, 1100, 2000, 3650, 10000, 40000}) {
    for (double width : {300.0, 600.0, 880.0}) {
      const double ppd = width / days;
      const std::vector<DateTick> ticks =
          date_ticks(first, first + days, ppd, 11);
      SCOPED_TRACE(testing::Message() << days << " days over " << width);
      EXPECT_FALSE(ticks.empty());
      double right_of_last = -1e9;
      for (const DateTick& t : ticks) {
        const double w = text_width(t.label, 11);
        const double x = (t.day - first) * ppd;
        const double left = t.centred ? x + ppd / 2 - w / 2 : x + 3;
        EXPECT_GE(left, right_of_last + 4) << t.label;
        right_of_last = left + w;
        EXPECT_GE(t.day, first);
        EXPECT_LT(t.day, first + days);
      }
      EXPECT_LE(right_of_last, width + 16);
    }
  }
}

}  // namespace
}  // namespace rendo
