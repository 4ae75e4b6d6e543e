/*
 * Compares the traffic report character by character, both as a file and as split messages. Tests
 * add areas with chosen counts, let write_traffic compute the totals and write the table, then
 * check rows, markers, legend and total. The fixture holds one store and sink for a test; tests
 * that loop over cases build a new ReportEnv each time, so no area or output carries over.
 */
#include "reports/traffic_report.h"

#include <gtest/gtest.h>

#include "testing/report_fixture.h"
#include "testing/store_fill.h"

namespace rendo {
namespace {

using testing::find_or_add_area;

using testing::lines;
using testing::ReportEnv;
using testing::split_lines;

const char* const kHeads =
    " AREA NAME                  TOTAL AVERAGE   DUPES MAX/DAY MIN/DAY TRAFFIC";
const char* const kRules =
    " ======================== ======= ======= ======= ======= ======= =======";

// The report file up to the first row, the report being the run's first.
std::vector<std::string> file_top(const char* period) {
  // Ten lines, the number body() skips. The address after "for " is empty because these tests set
  // no node. The first two lines are missing from a message part.
  return {"",
          "",
          "                    EchoMail Processing Log of Activity for ",
          "",
          "                                EchoMail Traffic",
          "                                ================",
          period,
          "",
          kHeads,
          kRules};
}

const char* const kSevenDays =
    "                        Period: 1994-01-01 to 1994-01-07";
const char* const kThreeDays =
    "                        Period: 1994-01-01 to 1994-01-03";

// Filled by position, and what is left out stays zero: {0, 5, 0} is an area with outbound mail
// only, {} one without traffic.
struct Counts {
  uint32_t echo_in = 0;
  uint32_t echo_sent = 0;
  uint32_t dupes = 0;
  std::vector<uint32_t> daily = {};
};

// An area with these counts.
AreaStats& add_area(Store& store, std::string_view name, const Counts& c) {
  AreaStats& a = find_or_add_area(store, name);
  a.echo_in = c.echo_in;
  a.echo_sent = c.echo_sent;
  a.dupes = c.dupes;
  // Slots past the end of the list keep their value. The list must not be longer than daily_in, as
  // the index is not checked.
  for (size_t i = 0; i < c.daily.size(); ++i) a.daily_in[i] = c.daily[i];
  return a;
}

// The totals the report needs, then the report.
void write_traffic(Reporting& reporting) {
  // Must come first: the report takes the shares and the total row from these totals.
  compute_traffic_totals(reporting);
  write_traffic_report(reporting);
}

class TrafficReportTest : public testing::ReportTest {
 protected:
  AreaStats& area(std::string_view name, const Counts& c) {
    return add_area(store, name, c);
  }

  void write() { write_traffic(reporting); }

  // The report file's lines after the column heads.
  std::vector<std::string> body() { return report_lines(10); }
};

// Inbound is 123 + 77 = 200, so the shares are 61.50% and 38.50% and the average is 200 / 7, cut
// to 28. EMPTY gets no row. Two areas have duplicates and five have a row without inbound mail,
// SYSOP_CHAT being in both groups, which gives the legend its counts.
TEST_F(TrafficReportTest, RowsMarkersNameCellsTotalAndLegend) {
  add_days(7);
  options.filler = '.';
  area("SYSOP_CHAT", {0, 0, 2});
  // The daily counts add up to 123. The zero on the last day becomes MIN/DAY, even though the area
  // had mail on the six others.
  area("NET_DEV", {123, 200, 4, {40, 30, 20, 13, 10, 10, 0}});
  area("FILES", {77, 0, 0, {11, 11, 11, 11, 11, 11, 11}});
  area("EMPTY", {});
  area("LOCAL_ONLY", {0, 5, 0});
  area("X30_AAAAAAAAAAAAAAAAAAAAAAAAAA", {0, 1, 0});  // widens its row
  area("X24_AAAAAAAAAAAAAAAAAAAA", {0, 1, 0});        // whole, no filler
  area("X23_AAAAAAAAAAAAAAAAAAA", {0, 1, 0});         // one space
  write();

  std::vector<std::string> expected = file_top(kSevenDays);
  expected.insert(
      expected.end(),
      {
          " FILES ..................      77      11       0      11      11  "
          "38.50%   ",
          " LOCAL_ONLY .............       0       0       0       0       0   "
          "0.00%  #",
          " NET_DEV ................     123      17       4      40       0  "
          "61.50% ! ",
          " SYSOP_CHAT .............       0       0       2       0       0   "
          "0.00% !#",
          " X23_AAAAAAAAAAAAAAAAAAA        0       0       0       0       0   "
          "0.00%  #",
          " X24_AAAAAAAAAAAAAAAAAAAA       0       0       0       0       0   "
          "0.00%  #",
          " X30_AAAAAAAAAAAAAAAAAAAAAAAAAA       0       0       0       0     "
          "  "
          "0   0.00%  #",
          "",
          " ALL AREAS                    200      28       6                 "
          "100.00%",
          "",
          "  ! = duplicate (in 2 areas)",
          "  # = no inbound traffic but local or duplicate traffic exists (in "
          "5 "
          "areas)",
      });
  EXPECT_EQ(report_file(), lines(expected));
  // The title keeps its "(continued)" after the report, even when the table never needed a second
  // part.
  EXPECT_EQ(sink.report_title(), "EchoMail Traffic (continued)");
  EXPECT_EQ(console.captured().find("only the first"), std::string::npos);
  // The order still contains EMPTY: areas without traffic are skipped while writing, not while
  // sorting.
  EXPECT_EQ(area_names(traffic_order(store, 'N')).front(), "EMPTY");
  // The report sorted a view of its own: the table and its index keep the
  // order the areas came in.
  EXPECT_EQ(area_names().front(), "SYSOP_CHAT");
  EXPECT_EQ(store.areas.find("net_dev"), -1);  // first byte exact
  // Index 1 is where NET_DEV was added, so the lookup still matches the unsorted table. Case is
  // ignored after the first byte.
  EXPECT_EQ(store.areas.find("NET_dev"), 1);
}

// A count must exceed the threshold to matter. A has 3 inbound and D has 5 outbound, so both count
// as zero traffic, while E with 6 outbound gets a row. B shows that an area with duplicates and no
// inbound mail is kept. The 20 duplicates of A are missing from the total row, so skipped areas
// don't count there either.
TEST_F(TrafficReportTest, ZeroThresholdAndSingularLegend) {
  add_days(3);
  options.zero_threshold = 5;
  area("A", {3, 0, 20});  // at most 5 inbound: no traffic, whatever else
  area("B", {0, 0, 20});
  area("C", {6, 0, 0, {1, 2, 3}});
  area("D", {0, 5, 0});
  area("E", {0, 6, 0});
  write();
  EXPECT_EQ(reporting.zero_area_count, 2);
  EXPECT_EQ(
      body(),
      (std::vector<std::string>{
          " B                              0       0      20       0       0   "
          "0.00% !#",
          " C                              6       2       0       3       1 "
          "100.00%   ",
          " E                              0       0       0       0       0   "
          "0.00%  #",
          "",
          " ALL AREAS                      6       2      20                 "
          "100.00%",
          "",
          "  ! = duplicate (in 1 area)",
          "  # = no inbound traffic but local or duplicate traffic exists (in "
          "2 "
          "areas)",
      }));
}

// With both totals at zero the total row still reads 100.00%, as that figure is a constant. No row
// is marked, so the legend and its empty line are left out.
TEST_F(TrafficReportTest, NoAreaWithTrafficGivesTotalRowOnly) {
  add_days(3);
  options.area_sort = 'D';
  area("A", {});
  write();
  std::vector<std::string> expected = file_top(kThreeDays);
  expected.insert(expected.end(),
                  {"",
                   " ALL AREAS                      0       0       0        "
                   "         100.00%"});
  EXPECT_EQ(report_file(), lines(expected));
}

TEST_F(TrafficReportTest, EachSortLetterAndItsShare) {
  // The five areas hold 53 inbound messages and 14 duplicates. NET_DEV has 10 and 5 of them, so
  // its share is 18.87%, or 35.71% when sorting by duplicates. Under 'D' beta and NET_DEV tie at
  // 5, and under 'A' beta and BZ tie at 0; both pairs stay in name order.
  struct Case {
    char letter;
    std::vector<std::string> order;
    const char* net_dev_share;
  };
  // Folded names: '_' sorts before the letters.
  const Case cases[] = {
      {'N', {"ALPHA", "beta", "BZ", "NET_DEV", "NETMAIL"}, " 18.87%"},
      {'I', {"ALPHA", "NETMAIL", "NET_DEV", "beta", "BZ"}, " 18.87%"},
      // 10 and 11 over 3 days: both average 3 and keep the name order.
      {'A', {"ALPHA", "NET_DEV", "NETMAIL", "beta", "BZ"}, " 18.87%"},
      {'D', {"beta", "NET_DEV", "BZ", "NETMAIL", "ALPHA"}, " 35.71%"},
      {'0', {"NETMAIL", "NET_DEV", "beta", "ALPHA", "BZ"}, " 18.87%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    ReportEnv env;
    env.parse({});
    env.add_days(3);
    add_area(env.store, "NETMAIL", {11, 0, 1});
    add_area(env.store, "NET_DEV", {10, 0, 5});
    add_area(env.store, "beta", {2, 0, 5});
    add_area(env.store, "ALPHA", {30, 0, 0});
    add_area(env.store, "BZ", {0, 0, 3});
    env.options.area_sort = c.letter;
    write_traffic(env.reporting);
    // The order is checked on the function itself; the file is searched only for the NET_DEV row
    // and the total.
    EXPECT_EQ(env.area_names(traffic_order(env.store, c.letter)), c.order);
    std::string file = env.report_file();
    EXPECT_NE(file.find(std::string(" NET_DEV                       10       3 "
                                    "      5       0       0 ") +
                        c.net_dev_share + " ! \n"),
              std::string::npos)
        << file;
    // The total row shows 100.00% under every letter.
    EXPECT_NE(file.find("\n ALL AREAS                     53      17      14 "
                        "                100.00%\n"),
              std::string::npos)
        << file;
  }
}

// The total is 120000, so the exact shares are 14.285% and 85.715%, right on the rounding edge
// where the precision decides the last digit.
TEST_F(TrafficReportTest, SharesAreHeldInSinglePrecision) {
  add_days(1);
  // As doubles these would print 14.29% and 85.72%.
  area("A", {17142, 0, 0});
  area("B", {102858, 0, 0});
  write();
  std::vector<std::string> rows = body();
  ASSERT_GE(rows.size(), 2u);
  // The share starts at column 65: a space, 24 for the name and five columns of 8. The 8
  // characters taken are a space, the number and the percent sign.
  EXPECT_EQ(rows[0].substr(65, 8), "  14.28%");
  EXPECT_EQ(rows[1].substr(65, 8), "  85.71%");
}

// The inbound total of 205 is set apart from the daily counts, so the average shows the full
// number of dates: 205 / 3 is 68, and both 205 / 40 and 205 / 41 are cut to 5. With 41 dates the
// average counts the last one, but the extremes come from the first 40.
TEST_F(TrafficReportTest, DaySlotsUsedForMinAndMax) {
  struct Case {
    int days;
    bool note;
    const char* row;
  };
  // Slots 0-38 hold 5, slot 39 holds 7 (or 0), slot 2 of 3 days beyond the
  // table does not count.
  const Case cases[] = {
      {3, false,
       " AREA                         205      68       0       5       5 "
       "100.00%   "},
      {40, false,
       " AREA                         205       5       0       5       0 "
       "100.00%   "},
      {41, true,
       " AREA                         205       5       0       7       5 "
       "100.00%   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    ReportEnv env;
    env.parse({});
    env.add_days(c.days);
    AreaStats& a = env.area("AREA", 205);
    a.daily_in.fill(5);
    a.daily_in[39] = c.days == 40 ? 0 : 7;
    // Index 3 is the fourth day, just past the three in use; a loop running one slot too far would
    // show 99 as MAX/DAY.
    if (c.days == 3) a.daily_in[3] = 99;
    write_traffic(env.reporting);
    std::vector<std::string> file = env.report_lines();
    // The note comes once the heading has opened the report file.
    EXPECT_EQ(env.console_output(),
              std::string("generating report to file RENDO.RPT\n") +
                  (c.note ? "only the first 40 dates used for min/max "
                            "inbound reporting\n"
                          : ""));
    ASSERT_GE(file.size(), 11u);
    // The ten heading lines come first, so index 10 is the only area row.
    EXPECT_EQ(file[10], c.row);
  }
}

// 250 rows split into 101 + 101 + 48. The same run also writes the report file, which must hold
// all rows in one piece.
TEST_F(TrafficReportTest, MessagePartsHoldAtMost101Rows) {
  add_days(3);
  use_messages(/*also_file=*/true);
  for (int i = 1; i <= 250; ++i) area(format("AREA%03d", i), {3, 0, 0});
  write();
  // The count starts again with each part, so the 48 rows of the last one remain.
  EXPECT_EQ(sink.part_lines(), 48);

  std::vector<testing::MessagePart> parts = message_parts();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].subject, "(part 1) EchoMail Traffic for ");
  EXPECT_EQ(parts[1].subject, "(part 2) EchoMail Traffic (continued) for ");
  EXPECT_EQ(parts[2].subject, "(part 3) EchoMail Traffic (continued) for ");

  const std::vector<std::string> continued_top = {
      "                          EchoMail Traffic (continued)",
      "                          ============================",
      kThreeDays,
      "",
      kHeads,
      kRules,
  };
  const std::string footer =
      "                           (continued in next message)";
  // Each area has 3 of 750 messages, 0.40%, and 3 over three days averages 1. The daily slots were
  // not filled, so both extremes are 0.
  auto row = [](int i) {
    return format(
        " AREA%03d                        3       1       0       "
        "0       0   0.40%%   ",
        i);
  };
  std::vector<std::string> top = file_top(kThreeDays);

  std::vector<std::string> first = split_lines(parts[0].body, "\r");
  // Eight heading lines, the rows, then an empty line and the footer. Later parts have six heading
  // lines, since the log header and the empty line under it appear only in the first.
  ASSERT_EQ(first.size(), 8u + 101u + 2u);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 8),
            std::vector<std::string>(top.begin() + 2, top.end()));
  EXPECT_EQ(first[8], row(1));
  EXPECT_EQ(first[108], row(101));
  EXPECT_EQ(first[109], "");
  EXPECT_EQ(first[110], footer);

  std::vector<std::string> second = split_lines(parts[1].body, "\r");
  ASSERT_EQ(second.size(), 6u + 101u + 2u);
  EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 6),
            continued_top);
  EXPECT_EQ(second[6], row(102));
  EXPECT_EQ(second[106], row(202));
  EXPECT_EQ(second[108], footer);

  std::vector<std::string> third = split_lines(parts[2].body, "\r");
  // The last part ends with an empty line and the total row in place of the footer.
  ASSERT_EQ(third.size(), 6u + 48u + 2u);
  EXPECT_EQ(std::vector<std::string>(third.begin(), third.begin() + 6),
            continued_top);
  EXPECT_EQ(third[6], row(203));
  EXPECT_EQ(third[53], row(250));
  EXPECT_EQ(third[54], "");
  EXPECT_EQ(third[55],
            " ALL AREAS                    750     250       0                 "
            "100.00%");
  EXPECT_EQ(parts[2].body.back(), '\r');

  std::vector<std::string> file = split_lines(report_file(), "\n");
  // The file has a single heading and no footers: ten lines, 250 rows, an empty line and the
  // total. Row 1 is therefore at index 10, which is 9 + i in the loop.
  ASSERT_EQ(file.size(), top.size() + 250u + 2u);
  EXPECT_EQ(std::vector<std::string>(file.begin(), file.begin() + 10), top);
  for (int i = 1; i <= 250; ++i) EXPECT_EQ(file[9 + i], row(i));
}

}  // namespace
}  // namespace rendo
